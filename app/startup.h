// The start-up sequence, written once for every host.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "capture/cpu_sys.h"
#include "capture/machine.h"
#include "report/text_encoding.h"

// What a host lends the start-up sequence.
struct HostServices {
  Machine& machine;
  std::filesystem::path work_dir;  // "cpuid" is created below it
  Encoding encoding;
  std::function<void(const std::string& message)> report_failure;  // stderr line or message box
  std::function<void(const std::string& message)> report_done;     // where the files went; may be empty
  std::function<void(const CPU_SYS& sys)> show;                    // the dialog; empty with --no-ui
  std::string json;                                                // JSON file, "-" for stdout, or none
  std::function<bool(const std::string& ascii)> write_stdout;      // false when stdout cannot take it
};

// Captures every package, writes the report, the emulation headers and the summary (and the JSON when
// asked), then shows the result. Returns the exit status: 0, or 1 when a file could not be written.
int run_startup(HostServices& host);
