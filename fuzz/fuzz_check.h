// What every fuzz target shares: a property that fails stops the run loudly, so that libFuzzer keeps
// the input that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Prints `what` and aborts when `ok` is false; libFuzzer then saves the input as a finding.
void fuzz_check(bool ok, const std::string& what);
// Runs before that abort, e.g. to leave a working directory so that the finding lands where asked.
void set_fuzz_failure_hook(void (*hook)());

// The input's lines, split at CR LF, CR or LF, as a reader must see them.
std::vector<std::string_view> split_lines(std::string_view text);

// Whether `message` holds "<source>:<line>: <reason>" (after a heading, if any) with a line from 0 to
// one past the input's last, and a reason; returns the line, or -1 when it holds none.
long message_line(const std::string& message, const std::string& source, std::size_t line_count);

// The text of a fuzzer input.
inline std::string input_text(const uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}
