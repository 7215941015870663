#include "app/program.h"

#include <new>
#include <optional>
#include <system_error>

#include "app/fleet_run.h"
#include "base/catalogue.h"
#include "recording/recorded_machine.h"
#include "ui/console_view.h"

namespace {

// Whether --replay names standard input: "-", or on Linux /dev/stdin when it is a pipe or a terminal
// (redirected from a file, it is that file and is read as one).
bool is_standard_input(const std::string& name) {
  if (name == "-") return true;
#ifndef _WIN32
  if (name == "/dev/stdin" || name == "/dev/fd/0" || name == "/proc/self/fd/0") {
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(name, error).type();
    return !error && type != std::filesystem::file_type::regular && type != std::filesystem::file_type::directory;
  }
#endif
  return false;
}

// The recording on standard input, read as a file is: bounded, one byte past the limit so that the
// reader refuses a larger one rather than reading a part.
RecordedMachine standard_input_recording(const Host& host, const std::string& name, std::optional<Side> side) {
  const std::string source = name == "-" ? tr(Text::standard_input) : name;
  std::string text;
  if (!host.read_input || !host.read_input(text, kRecordingByteLimit + 1))
    throw RecordingError(trf(Text::cannot_read_input, source.c_str()));
  return RecordedMachine::parse_side(text, source, side);
}

int run(const Options& options, Host& host) {
  if (!options.error.empty()) {
    host.report_failure(options.error + "\n" + tr(Text::usage_hint));
    return 2;
  }
  if (options.help) {
    const std::string usage = tr(Text::usage);
    return print_out(host, host.columns > 0 ? wrap_text(usage, host.columns) : usage) ? 0 : 1;
  }
  if (options.version) return print_out(host, kVersion) ? 0 : 1;
  std::error_code error;
  if (!options.compare.empty()) return run_compare(host, options, std::filesystem::current_path(error));
  if (!options.baseline.empty()) return run_baseline(host, options, std::filesystem::current_path(error));

  std::unique_ptr<Machine> machine;
  if (options.replay.empty()) {
    machine = host.live_machine();
  } else {
    try {
      std::optional<Side> side;
      if (!options.side.empty()) side = options.side == "host" ? Side::host : Side::guest;
      machine = std::make_unique<RecordedMachine>(is_standard_input(options.replay)
                                                      ? standard_input_recording(host, options.replay, side)
                                                      : RecordedMachine::load(options.replay, side));
    } catch (const SideError& error) {
      // A side asked of a recording of one machine is a fault of the command line.
      host.report_failure(trf(Text::side_one_machine, options.replay.c_str()) + "\n" + tr(Text::usage_hint));
      return 2;
    } catch (const RecordingError& error) {
      host.report_failure(error.what());
      return 1;
    }
  }

  return run_startup(host, *machine, std::filesystem::current_path(error), options);
}

}  // namespace

int program_main(const Options& options, Host& host) {
  // --lang chooses everything; without it the person is spoken to in the environment's language, and
  // the files, which stored files and scripts are compared with, stay Japanese.
  set_languages(options.lang.value_or(host.language), options.lang.value_or(Lang::ja));
  // Running out of memory (or any other exception) is reported like any failure, never left to terminate.
  try {
    return run(options, host);
  } catch (const std::exception& error) {
    host.report_failure(exception_message(error));
    return 1;
  }
}
