// Standard input as a recording, and "--" before recordings whose names begin with "-".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/pipeline/program_run.h"

namespace fs = std::filesystem;
using namespace program_run;

namespace {

const fs::path kData = fs::path(LEAFSCOPE_TESTDATA) / "fixtures";

// Runs the program in `dir` with the output of the shell command `feed` on its standard input.
RunResult piped(const fs::path& dir, const std::string& feed, const std::string& args) {
  const std::string cmd = "cd '" + dir.string() + "' && " + feed + " | '" LEAFSCOPE_EXE "' " + args + " >out.txt 2>err.txt";
  const int status = status_of(std::system(cmd.c_str()));
  return {status, slurp(dir / "out.txt"), slurp(dir / "err.txt")};
}

// Each single-file form, piped to "-" and to /dev/stdin, writes what --replay of the file writes.
TEST(StandardInput, EverySingleFileFormWritesWhatTheFileWrites) {
  const fs::path scratch = fresh_dir("stdin-forms");
  const fs::path json = scratch / "recording.json";
  ASSERT_EQ(run_in(scratch, "--no-ui --replay '" + (kData / "hwloc/AMD-17h-Zen-2xEpyc-7451.raw").string() +
                                "' --json '" + json.string() + "'").status, 0);
  // One file of a gather folder, under a name that is no pu name, stands for one processor.
  fs::copy_file(kData / "hwloc/AMD-19h-Zen4-2xEpyc-9654.raw", scratch / "raw.txt");
  const std::string pu_file = (scratch / "pu-file.txt").string();
  ASSERT_EQ(std::system(("tar -xjf '" + (kData / "hwloc/Intel-Haswell-2xXeon-E5-2680v3.tar.bz2").string() +
                         "' -O --wildcards '*/pu3' > '" + pu_file + "'").c_str()), 0);
  const std::string recordings[] = {
      (kData / "hwloc/Intel-CascadeLake-2xXeon6230.raw").string(),                           // cpuid -r
      (kData / "libcpuid/intel/x86-64/haswell/intel-core-i7-4770-cpu.test").string(),        // text dump
      (kData / "libcpuid/amd/zen2/amd-ryzen-5-3600x-6-core-processor.test").string(),        // libcpuid raw
      json.string(),
      pu_file,
  };
  for (const std::string& recording : recordings) {
    SCOPED_TRACE(recording);
    const fs::path from_file = fresh_dir("stdin-file");
    const RunResult a = run_in(from_file, "--no-ui --replay '" + recording + "'");
    ASSERT_EQ(a.status, 0) << a.err;
    for (const char* name : {"-", "/dev/stdin"}) {
      const fs::path from_pipe = fresh_dir("stdin-pipe");
      const RunResult b = piped(from_pipe, "cat '" + recording + "'", std::string("--no-ui --replay ") + name);
      ASSERT_EQ(b.status, 0) << name << ": " << b.err;
      EXPECT_TRUE(written(from_file) == written(from_pipe)) << name << ": the files differ";
    }
  }
}

// A pipe is read no further than a file would be, and what is refused is said with the line.
TEST(StandardInput, IsBoundedAndRefusedWithTheLine) {
  const fs::path dir = fresh_dir("stdin-refused");
  struct Case {
    std::string feed;  // a shell command whose output is the recording
    std::string err;   // a part of stderr
  };
  const Case cases[] = {
      {"printf 'CPU 0:\\n   0x00000000 0x00: eax=0x1\\n'", "標準入力:2:"},
      {"{ printf '{'; head -c 300000000 /dev/zero | tr '\\\\0' ' '; }", "MiB"},
  };
  for (const Case& c : cases) {
    const RunResult r = piped(dir, c.feed, "--no-ui --replay -");
    EXPECT_EQ(r.status, 1) << c.feed;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.feed << ": " << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "cpuid"));
}

// After "--" every word is a recording, even one named like an option.
TEST(CommandLine, DoubleDashEndsTheOptions) {
  const fs::path dir = fresh_dir("double-dash");
  const fs::path recording = kData / "hwloc/Intel-CascadeLake-2xXeon6230.raw";
  fs::copy_file(recording, dir / "--no-ui");
  fs::copy_file(recording, dir / "-a.raw");
  const RunResult same = run_in(dir, "--compare -- -a.raw --no-ui");
  EXPECT_EQ(same.status, 0) << same.err;
  const RunResult baseline = run_in(dir, "--baseline out -- -a.raw --no-ui");
  EXPECT_EQ(baseline.status, 0) << baseline.err;
  EXPECT_TRUE(fs::exists(dir / "out.raw"));
  const RunResult stray = run_in(dir, "--no-ui -- --replay");
  EXPECT_EQ(stray.status, 2);
  EXPECT_NE(stray.err.find("--replay"), std::string::npos) << stray.err;
}

}  // namespace
