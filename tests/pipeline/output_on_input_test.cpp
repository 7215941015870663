// No output of a run lands on one of its inputs, by whatever name, and no baseline inside one of its
// input folders: the run is refused with status 2 before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/pipeline/program_run.h"

namespace fs = std::filesystem;
using namespace program_run;

namespace {

const std::string kHaswell = LEAFSCOPE_TESTDATA "/fixtures/libcpuid/intel/x86-64/haswell/intel-core-i7-4770-cpu.raw";
const std::string kCore2 = LEAFSCOPE_TESTDATA "/fixtures/libcpuid/intel/x86-64/core/intel-core2-quad-cpu-q9450.raw";

// Every file below `dir` with its bytes, so that "nothing written" can be checked whole.
std::vector<std::pair<std::string, std::string>> contents(const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (!entry.is_directory() && entry.path().filename() != "err.txt" && entry.path().filename() != "out.txt")
      found.emplace_back(fs::relative(entry.path(), dir).string(), entry.is_regular_file() ? slurp(entry.path()) : "");
  std::sort(found.begin(), found.end());
  return found;
}

TEST(OutputOnInput, IsRefusedBeforeAnythingIsWritten) {
  const fs::path dir = fresh_dir("output-on-input");
  fs::create_directories(dir / "fleet");
  fs::create_directories(dir / "sub");
  fs::copy_file(kHaswell, dir / "b.raw");
  fs::copy_file(kHaswell, dir / "fleet" / "haswell.raw");
  fs::copy_file(kCore2, dir / "fleet" / "core2.raw");
  fs::create_symlink("b.raw", dir / "b-link.json");
  fs::create_symlink("fleet", dir / "fleet-link");
  ASSERT_EQ(run_in(dir, "--no-ui --replay b.raw --json a.json").status, 0);
  fs::remove_all(dir / "cpuid");
  struct Case {
    std::string args;
    std::string said;
  };
  const Case cases[] = {
      {"--replay b.raw --json b.raw", "出力先がこの実行の入力です: "},
      {"--replay b.raw --json b-link.json", "出力先がこの実行の入力です: "},
      {"--replay b.raw --json sub/../b.raw", "出力先がこの実行の入力です: "},
      {"--compare a.json b.raw --json a.json", "出力先がこの実行の入力です: "},
      {"--compare b-link.json --json b.raw", "出力先がこの実行の入力です: "},
      {"--baseline fleet/haswell fleet", "--baseline の出力先が入力のフォルダー fleet の中です: "},
      {"--baseline fleet-link/new fleet", "--baseline の出力先が入力のフォルダー fleet の中です: "},
      {"--baseline sub/../fleet/new fleet", "--baseline の出力先が入力のフォルダー fleet の中です: "},
      {"--baseline out .", "--baseline の出力先が入力のフォルダー . の中です: "},
  };
  const auto before = contents(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult r = run_in(dir, "--no-ui " + c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(contents(dir), before) << "nothing is written";
    EXPECT_FALSE(fs::exists(dir / "cpuid"));
  }
  // Outputs beside the inputs are written as ever.
  const RunResult fine = run_in(dir, "--no-ui --baseline out fleet b.raw");
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_TRUE(fs::exists(dir / "out.raw"));
}

}  // namespace
