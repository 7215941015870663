// The whole program's answer when memory runs out: reported and an exit status, on either host.
#include <gtest/gtest.h>

#include <new>

#include "app/program.h"

namespace {

TEST(ProgramMain, RunningOutOfMemoryIsReportedNotThrown) {
  std::string failures;
  Host host;
  host.live_machine = []() -> std::unique_ptr<Machine> { throw std::bad_alloc(); };
  host.encoding = Encoding::wide;
  host.out = [](const std::string&) { return true; };
  host.report_failure = [&](const std::string& text) { failures += text; };
  EXPECT_EQ(program_main(parse_command_line({"--no-ui"}), host), 1);
  EXPECT_EQ(failures, "メモリが足りないため、終了します");
}

}  // namespace
