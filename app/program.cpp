#include "app/program.h"

#include <new>

#include "app/fleet_run.h"
#include "recording/recorded_machine.h"
#include "ui/console_view.h"

namespace {

int run(const Options& options, Host& host) {
  if (!options.error.empty()) {
    host.report_failure(options.error + "\n" + kUsage);
    return 2;
  }
  if (options.help) return print_out(host, host.columns > 0 ? wrap_text(kUsage, host.columns) : kUsage) ? 0 : 1;
  if (options.version) return print_out(host, kVersion) ? 0 : 1;
  std::error_code error;
  if (!options.compare.empty()) return run_compare(host, options, std::filesystem::current_path(error));
  if (!options.baseline.empty()) return run_baseline(host, options, std::filesystem::current_path(error));

  std::unique_ptr<Machine> machine;
  if (options.replay.empty()) {
    machine = host.live_machine();
  } else {
    try {
      machine = std::make_unique<RecordedMachine>(RecordedMachine::load(options.replay));
    } catch (const RecordingError& error) {
      host.report_failure(error.what());
      return 1;
    }
  }

  return run_startup(host, *machine, std::filesystem::current_path(error), options);
}

}  // namespace

int program_main(const Options& options, Host& host) {
  // Running out of memory (or any other exception) is reported like any failure, never left to terminate.
  try {
    return run(options, host);
  } catch (const std::exception& error) {
    host.report_failure(exception_message(error));
    return 1;
  }
}
