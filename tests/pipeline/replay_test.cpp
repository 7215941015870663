// The whole program on recorded processors, checked through the files it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int status;
  std::string out, err;
};

std::string slurp(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs the program in `dir` with `args`.
RunResult run_in(const fs::path& dir, const std::string& args) {
  const std::string cmd = "cd '" + dir.string() + "' && '" LEAFSCOPE_EXE "' " + args + " >out.txt 2>err.txt";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "out.txt"), slurp(dir / "err.txt")};
}

fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("leafscope-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

const std::string kData = LEAFSCOPE_TESTDATA;

TEST(Replay, TwoPackagesWriteTheReportWithThePackageCountInItsName) {
  const fs::path dir = fresh_dir("two");
  const RunResult r = run_in(dir, "--no-ui --replay '" + kData + "/fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "cpuid/Xeon_Gold_6230_2100MHz__2_cpuid.txt"));
  EXPECT_TRUE(fs::exists(dir / "cpuid/Xeon_Gold_6230_2100MHz_summary.txt"));
  EXPECT_TRUE(fs::exists(dir / "cpuid/Xeon_Gold_6230_2100MHz_emu.h"));
  const std::string report = slurp(dir / "cpuid/Xeon_Gold_6230_2100MHz__2_cpuid.txt");
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report.substr(0, 2), "\xFF\xFE");
}

}  // namespace
