// --replay of every dump form through the whole program: the files written from an original dump are
// byte for byte those written from its `cpuid -r` form, and a refused recording writes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/pipeline/program_run.h"

namespace fs = std::filesystem;
using namespace program_run;

namespace {

const fs::path kData = fs::path(LEAFSCOPE_TESTDATA) / "fixtures";

RunResult run_without_ui(const fs::path& dir, const std::string& args) { return run_in(dir, "--no-ui " + args); }

TEST(DumpForms, AnOriginalDumpWritesTheFilesOfItsConvertedForm) {
  const std::pair<std::string, std::string> pairs[] = {
      {"libcpuid/intel/x86-64/haswell/intel-core-i7-4770-cpu.test", "------[ Logical CPU #0 ]------"},
      {"libcpuid/intel/x86-atom/silvermont/intel-atom-cpu-e3827.test", "CPUID Registers / Logical CPU"},
      {"libcpuid/amd/bobcat/amd-c-50-processor.test", "CPUID Registers (CPU #1)"},
      {"libcpuid/intel/x86-64/core/intel-core2-quad-cpu-q9450.test", "libcpuid, one processor"},
      {"libcpuid/amd/zen2/amd-ryzen-5-3600x-6-core-processor.test", "libcpuid, several processors"},
      {"hwloc/Intel-Haswell-2xXeon-E5-2680v3.tar.bz2", "hwloc-gather-cpuid folder"},
  };
  for (const auto& [name, form] : pairs) {
    SCOPED_TRACE(form);
    const bool archive = name.size() > 8 && name.substr(name.size() - 8) == ".tar.bz2";
    const std::string stem = name.substr(0, name.size() - (archive ? 8 : 5));
    const fs::path from_raw = fresh_dir("forms-raw"), from_original = fresh_dir("forms-original");
    std::string original = (kData / name).string();
    if (archive) {
      ASSERT_EQ(std::system(("tar -xjf '" + original + "' -C '" + from_original.string() + "'").c_str()), 0);
      original = (from_original / fs::path(stem).filename() / "pu0").string();  // any file of the folder
    }
    const RunResult a = run_without_ui(from_raw, "--replay '" + (kData / (stem + ".raw")).string() + "'");
    const RunResult b = run_without_ui(from_original, "--replay '" + original + "'");
    expect_same_files(a, from_raw, b, from_original);
  }
}

TEST(DumpForms, ARefusedRecordingIsReportedWithFileAndLineAndWritesNothing) {
  const fs::path dir = fresh_dir("forms-refused");
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "cut.txt") << "------[ Logical CPU #0 ]------\nCPUID 00000000: 0000000D-756E6547-6C65\n";
  std::ofstream(dir / "cr.raw") << "CPU 0:\r   0x00000000 0x00: eax=0x1 ebx=0x756e6547 ecx=0x6c65746e edx=0x49656e69\r";
  const std::pair<std::string, std::string> cases[] = {
      {"--replay ''", "--replay には記録ファイルを指定してください"},
      {"--replay=", "--replay には記録ファイルを指定してください"},
      {"--replay /dev/zero", "記録を開けません: /dev/zero: デバイスです（記録は通常のファイルで渡してください）"},
      {"--replay cut.txt/pu0", "記録を開けません: cut.txt/pu0: ファイルがありません"},
      {"--replay folder", "記録を読み取れません: folder: ディレクトリです"},
      {"--replay cut.txt", "記録を読み取れません: cut.txt:2: CPUID の行が途中で切れているか"},
      {"--replay missing.raw", "記録を開けません: missing.raw: ファイルがありません"},
  };
  for (const auto& [args, message] : cases) {
    const RunResult r = run_without_ui(dir, args);
    EXPECT_EQ(r.status, args.find("''") != std::string::npos || args.back() == '=' ? 2 : 1) << args;
    EXPECT_NE(r.err.find(message), std::string::npos) << args << ": " << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "cpuid")) << "a refused recording writes nothing";
  EXPECT_EQ(run_without_ui(dir, "--replay cr.raw").status, 0) << "CR line ends are line ends";
}

}  // namespace
