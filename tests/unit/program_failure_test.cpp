// The whole program's answer when memory runs out or a processor cannot be read: reported, and an
// exit status, on either host.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <new>
#include <string>
#include <utility>

#include "app/program.h"
#include "app/startup.h"
#include "recording/recorded_machine.h"
#include "tests/unit/host_files.h"

namespace {

TEST(ProgramMain, RunningOutOfMemoryIsReportedNotThrown) {
  std::string failures;
  Host host;
  host.files = &host_files();
  host.live_machine = []() -> std::unique_ptr<Machine> { throw std::bad_alloc(); };
  host.encoding = Encoding::wide;
  host.out = [](const std::string&) { return true; };
  host.report_failure = [&](const std::string& text) { failures += text; };
  EXPECT_EQ(program_main(parse_command_line({"--no-ui"}), host), 1);
  EXPECT_EQ(failures, "メモリが足りないため、終了します");
}

}  // namespace

// A processor that cannot be read is named and the others are written, with a status of its own; with
// none read, nothing is written and the status is that of a failure.
TEST(ProgramMain, UnreachableProcessorsAreNamedWithTheirOwnStatus) {
  struct Refusing : RecordedMachine {
    explicit Refusing(RecordedMachine recorded) : RecordedMachine(std::move(recorded)) {}
    unsigned refused_from = 0;
    bool run_on(unsigned p) override { return p < refused_from && RecordedMachine::run_on(p); }
  };
  const struct {
    unsigned refused_from;
    int status;
    std::string failures;
    bool files;
  } cases[] = {
      {1, kUnreachableStatus, "プロセッサ 1 に移動できないため、読み取りませんでした\n", true},
      {0, 1, "プロセッサ 0 に移動できないため、読み取りませんでした\nプロセッサ 1 に移動できないため、読み取りませんでした\n"
             "読み取れたプロセッサがありません\n", false},
  };
  for (const auto& c : cases) {
    Refusing machine(RecordedMachine::load(LEAFSCOPE_TESTDATA "/fixtures/libcpuid/intel/ia-32/netburst/intel-pentium-4-cpu-2.80ghz.raw"));
    machine.refused_from = c.refused_from;
    ASSERT_EQ(machine.processor_count(), 2u);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("leafscope-unreachable-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string failures;
    Host host;
    host.files = &host_files();
    host.encoding = Encoding::wide;
    host.out = [](const std::string&) { return true; };
    host.report_failure = [&](const std::string& text) { failures += text + "\n"; };
    EXPECT_EQ(run_startup(host, machine, dir, parse_command_line({"--no-ui"})), c.status);
    EXPECT_EQ(failures, c.failures);
    EXPECT_EQ(std::filesystem::exists(dir / "cpuid" / "Pentium_4_2800MHz_cpuid.txt"), c.files);
    std::filesystem::remove_all(dir);
  }
}
