// The start-up sequence, written once for every host.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "capture/cpu_sys.h"
#include "capture/machine.h"
#include "base/catalogue.h"
#include "base/files.h"
#include "base/text_encoding.h"

// What a host lends the program: its processor, its files, its file encoding, and its ways of speaking
// to the user. Each host's entry point fills one and hands it to program_main.
struct Host {
  std::function<std::unique_ptr<Machine>()> live_machine;  // the processor underneath
  const Files* files = nullptr;  // how a file is replaced, locked and converted (never null once filled)
  Encoding encoding;  // the text files' encoding unless --encoding names another
  Lang language = Lang::ja;  // the user's language, for what a person reads unless --lang names one
  // Each writer of standard output answers false when standard output is there and cannot take the text.
  std::function<bool(const std::string& text)> out;             // --help, --version, where the files went
  std::function<void(const std::string& message)> report_failure;  // stderr line or message box
  std::function<bool(const CPU_SYS& sys)> show;                    // the dialog or the console view
  std::function<bool(const std::string& ascii)> write_stdout;      // --json -
  // Reads standard input to its end, or `limit` bytes when it holds more, into `text` as it is
  // (binary); false when it cannot be read.
  std::function<bool(std::string& text, std::size_t limit)> read_input;
  // Rewrites the one progress line of a long run (empty: clears it); null where standard error is no
  // terminal, so that a log or a pipe never holds one.
  std::function<void(const std::string& line)> progress;
  int columns = 0;  // the width that --help fits on the console; 0 leaves its lines as written
};

// Writes `text` through host.out; false, with the failure reported, when standard output cannot take it.
bool print_out(const Host& host, const std::string& text);

// Captures every package of `machine`, writes the report, the emulation headers and the summary into
// `work_dir`/cpuid (and the JSON when options.json asks, relative to `work_dir`), then shows the result
// unless options.no_ui. Returns the exit status: 0; 1 when a file or standard output could not be
// written or no processor was read; 2 when the JSON would land on one of the other files;
// kUnreachableStatus when the files were written but some processor could not be read (each is named
// through report_failure, and the files hold the others).
constexpr int kUnreachableStatus = 3;
int run_startup(const Host& host, Machine& machine, const std::filesystem::path& work_dir, const Options& options);

// What the user is told of an exception that ends the run (memory running out, above all).
std::string exception_message(const std::exception& error);
