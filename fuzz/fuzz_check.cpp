#include "fuzz/fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace {
void (*failure_hook)() = nullptr;
}

void set_fuzz_failure_hook(void (*hook)()) { failure_hook = hook; }

void fuzz_check(bool ok, const std::string& what) {
  if (ok) return;
  if (failure_hook) failure_hook();
  std::fprintf(stderr, "property failed: %s\n", what.c_str());
  std::abort();
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

long message_line(const std::string& message, const std::string& source, std::size_t line_count) {
  const std::size_t at = message.find(source + ":");
  if (at == std::string::npos) return -1;
  std::size_t i = at + source.size() + 1;
  long line = 0;
  const std::size_t digits_at = i;
  while (i < message.size() && message[i] >= '0' && message[i] <= '9' && i - digits_at < 12)
    line = line * 10 + (message[i++] - '0');
  if (i == digits_at || message.compare(i, 2, ": ") != 0 || message.size() <= i + 2) return -1;
  return line <= static_cast<long>(line_count) + 1 ? line : -1;
}
