// The whole program behind either host's entry point.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/startup.h"

struct Host {
  std::function<std::unique_ptr<Machine>()> live_machine;
  Encoding encoding;
  std::function<void(const std::string&)> out;             // --help, --version, where the files went
  std::function<void(const std::string&)> report_failure;  // errors
  std::function<void(const CPU_SYS&)> show;                // the dialog or the console view
  std::function<bool(const std::string&)> write_stdout;    // ASCII as it is (--json -); false on failure
};

// Acts on the parsed command line: builds the machine (live or recorded) and runs the start-up
// sequence in the current directory. Returns the exit status (2 for a bad command line).
int program_main(const Options& options, Host& host);
