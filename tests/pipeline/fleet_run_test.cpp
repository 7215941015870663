// --compare and --baseline as the program runs them: exit statuses, what they say, the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/pipeline/program_run.h"

namespace fs = std::filesystem;
using namespace program_run;

namespace {

const std::string kData = LEAFSCOPE_TESTDATA;
const std::string kHaswell = kData + "/fixtures/libcpuid/intel/x86-64/haswell/intel-core-i7-4770-cpu.raw";
const std::string kCore2 = kData + "/fixtures/libcpuid/intel/x86-64/core/intel-core2-quad-cpu-q9450.raw";
const std::string kCascadeLake = kData + "/fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw";
const std::string kEpycKvm = kData + "/fixtures/this-machine/AMD-EPYC-KVM-15cpu.raw";

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The three statuses of diff, and what goes where.
TEST(CompareRun, AnswersAsDiffDoes) {
  const fs::path dir = fresh_dir("compare");
  std::ofstream(dir / "file") << "x";
  struct Case {
    std::string args;
    int status;
    std::string out, err;  // a part of what stdout and stderr say
    std::string stdout_to = "out.txt";
  };
  const Case cases[] = {
      {"--compare " + quoted(kHaswell) + " " + quoted(kHaswell), 0, "\n違いはありません\n", ""},
      {"--compare " + quoted(kHaswell) + " " + quoted(kCore2), 1, "■ 機能フラグ\n  00000001h.0\n    A のみ: ", ""},
      {"--compare " + quoted(kHaswell) + " " + quoted(kCore2) + " --json -", 1, "\"same\": false", ""},
      {"--compare " + quoted(kHaswell) + " missing.raw", 2, "", "missing.raw"},
      {"--compare", 2, "", "--compare"},
      {"--compare a b c", 2, "", "--compare"},
      {"--compare " + quoted(kHaswell) + " --replay " + quoted(kHaswell), 2, "", "--replay"},
      // A JSON or a report that cannot be written is trouble, not a difference.
      {"--compare " + quoted(kHaswell) + " " + quoted(kCore2) + " --json file/x.json", 2, "", "file/x.json"},
      {"--compare " + quoted(kHaswell) + " " + quoted(kHaswell), 2, "", "標準出力", "/dev/full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult r = run_in(dir, c.args, c.stdout_to);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.stdout_to == "out.txt") {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  // One recording is A, this machine B; --brief keeps the verdict and the flags alone, and goes with
  // --compare only.
  const RunResult one = run_in(dir, "--compare " + quoted(kHaswell) + " --brief");
  EXPECT_TRUE(one.status == 0 || one.status == 1) << one.err;
  EXPECT_NE(one.out.find("\n  A: " + kHaswell + "\n  B: このマシン\n"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("■ 機能フラグ\n"), std::string::npos) << one.out;
  EXPECT_EQ(one.out.find("■ レジスター"), std::string::npos) << one.out;
  EXPECT_EQ(run_in(dir, "--brief").status, 2);

  // With --json FILE the report still goes to stdout; the file holds the JSON.
  const RunResult r = run_in(dir, "--compare " + quoted(kHaswell) + " " + quoted(kCore2) + " --json c.json");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("■ 識別"), std::string::npos);
  EXPECT_EQ(slurp(dir / "c.json").rfind("{\n  \"format\": \"leafscope-compare/2\"", 0), 0u);
}

// A folder of recordings, one of them damaged: the baseline of the rest, the damaged one named with
// its line, the count said, status 1; replaying the baseline gives the very files the run wrote.
TEST(BaselineRun, LeavesOutADamagedRecordingAndReplaysToItsOwnFiles) {
  const fs::path dir = fresh_dir("baseline");
  const fs::path fleet = dir / "fleet";
  fs::create_directories(fleet / "more");
  fs::copy_file(kHaswell, fleet / "haswell.raw");
  fs::copy_file(kCore2, fleet / "more" / "core2.raw");
  std::ofstream(fleet / "damaged.raw") << "CPU 0:\n   0x00000000 0x00: eax=0x0000000d ebx=0x756e6547 ecx=0x6c65746e edx=0x49656e69\n"
                                          "   0x00000001 0x00: eax=0x000306c3\n";
  // OUT names a folder that is not there: nothing to write into, trouble.
  EXPECT_EQ(run_in(dir, "--baseline out/base fleet").status, 2);
  fs::create_directories(dir / "out");
  const RunResult r = run_in(dir, "--baseline out/base fleet " + quoted(kCascadeLake));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("damaged.raw:3:"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << "a progress line where stderr is no terminal";
  EXPECT_NE(r.out.find("3 件の記録から基準を作りました (読み取れない 1 件を除きました)\n"), std::string::npos) << r.out;
  const std::string tag = "base";  // after OUT, so that two baselines in one folder keep their files apart
  for (const std::string& name : {std::string("out/base.raw"), std::string("out/base.json"), "cpuid/" + tag + "_cpuid.txt",
                                  "cpuid/" + tag + "_summary.txt", "cpuid/" + tag + "_emu.h"}) {
    EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_NE(r.out.find(name + "\n"), std::string::npos) << r.out;
  }

  const fs::path again = fresh_dir("baseline-replayed");
  fs::create_directories(again / "out");
  const RunResult replay = run_in(again, "--no-ui --replay " + quoted((dir / "out/base.raw").string()) + " --json out/base.json");
  ASSERT_EQ(replay.status, 0) << replay.err;
  // The replay names its files after the brand; but for the names, they are the baseline's own.
  const auto renamed = [](std::string text) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"Leafscope_baseline_of_3_machines", "base"},
                                   {"LEAFSCOPE_BASELINE_OF_3_MACHINES", "BASE"}})
      for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
  };
  for (const std::string& suffix : {std::string("_cpuid.txt"), std::string("_summary.txt"), std::string("_emu.h")})
    EXPECT_EQ(renamed(slurp(again / ("cpuid/Leafscope_baseline_of_3_machines" + suffix))), slurp(dir / ("cpuid/" + tag + suffix)))
        << suffix;
  EXPECT_EQ(renamed(slurp(again / "out/base.json")), slurp(dir / "out/base.json"));

  // Every input used: 0; none: 2; two vendors: 2, both named; --json beside it: refused.
  EXPECT_EQ(run_in(dir, "--baseline b2 " + quoted(kHaswell) + " " + quoted(kCore2)).status, 0);
  const RunResult none = run_in(dir, "--baseline b3 fleet/damaged.raw missing.raw");
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("基準を作れません"), std::string::npos) << none.err;
  EXPECT_FALSE(fs::exists(dir / "b3.raw"));
  const RunResult vendors = run_in(dir, "--baseline b4 " + quoted(kHaswell) + " " + quoted(kEpycKvm));
  EXPECT_EQ(vendors.status, 2);
  EXPECT_NE(vendors.err.find("(GenuineIntel) と"), std::string::npos) << vendors.err;
  EXPECT_NE(vendors.err.find("(AuthenticAMD)"), std::string::npos) << vendors.err;
  EXPECT_EQ(run_in(dir, "--baseline b5 " + quoted(kHaswell) + " --json x.json").status, 2);
  // An OUT that names no file is refused before anything is read or written.
  for (const char* out : {"-", ".", "out/", "out/.."}) {
    SCOPED_TRACE(out);
    const RunResult refused = run_in(dir, std::string("--baseline ") + quoted(out) + " " + quoted(kHaswell));
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("OUT"), std::string::npos) << refused.err;
  }
  EXPECT_FALSE(fs::exists(dir / "-.raw"));
  EXPECT_TRUE(fs::exists(dir / "cpuid/b2_summary.txt"));
}

}  // namespace

namespace {

// A folder as people keep them: one machine in two forms (its dump and its JSON), the decoders' text
// beside each dump, a file of another program, and a damaged dump. The one machine is folded once and
// said to be; the files that are no recording are skipped and counted in one line; the damaged one is
// named and makes the status 1.
TEST(BaselineRun, FoldsAMachineInTwoFormsOnceAndSkipsWhatIsNoRecording) {
  const fs::path dir = fresh_dir("baseline-folder");
  const fs::path fleet = dir / "fleet";
  fs::create_directories(fleet);
  fs::copy_file(kHaswell, fleet / "haswell.raw");
  fs::copy_file(fs::path(kHaswell).replace_extension(".expect"), fleet / "haswell.expect");
  fs::copy_file(kCore2, fleet / "core2.raw");
  ASSERT_EQ(run_in(dir, "--no-ui --replay fleet/haswell.raw --json fleet/haswell.json").status, 0);
  fs::remove_all(dir / "cpuid");
  std::ofstream(fleet / "notes.txt") << "bought 2014\nrack 3\n";
  std::ofstream(fleet / "other.json") << "{\"format\": \"something else\"}\n";
  std::ofstream(fleet / "damaged.raw") << "CPU 0:\n   0x00000000 0x00: eax=0x0000000d ebx=0x756e6547\n";

  const RunResult r = run_in(dir, "--baseline base fleet");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("2 件の記録から基準を作りました (読み取れない 1 件を除きました)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("同じ記録が重なった 1 件は一度だけ数えました\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("記録ではないファイル 3 件を読み飛ばしました\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("damaged.raw:2:"), std::string::npos) << r.err;
  for (const char* name : {"haswell.expect", "notes.txt", "other.json"}) EXPECT_EQ(r.err.find(name), std::string::npos) << r.err;
  EXPECT_NE(slurp(dir / "base.json").find("Leafscope baseline of 2 machines"), std::string::npos);

  // Named on the command line, a file that is no recording is refused, not skipped.
  EXPECT_EQ(run_in(dir, "--baseline b2 fleet/notes.txt " + quoted(kHaswell)).status, 1);
}

}  // namespace

namespace {

// A baseline's walk names and counts every folder it cannot read, follows links to folders, and
// names a link that leads back into a folder it is in; the rest is still read. Run as an ordinary
// user (root reads every folder), through setpriv when the tests run as root.
TEST(BaselineRun, FoldersTheWalkCannotReadAreNamedAndCounted) {
  std::string as_user;
  if (::geteuid() == 0) {
    if (status_of(std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null")) != 0)
      GTEST_SKIP() << "running as root, and setpriv cannot drop to an ordinary user here";
    as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  const fs::path dir = fresh_dir("unread-folders");
  for (const char* folder : {"fleet/locked", "other", "locked-top"}) fs::create_directories(dir / folder);
  fs::copy_file(kHaswell, dir / "fleet" / "haswell.raw");
  fs::copy_file(kCore2, dir / "fleet" / "locked" / "core2.raw");
  fs::copy_file(kCore2, dir / "other" / "core2.raw");
  fs::copy_file(kHaswell, dir / "b.raw");
  fs::create_symlink("../other", dir / "fleet" / "linked");
  fs::create_symlink(".", dir / "fleet" / "loop");
  fs::permissions(dir, fs::perms::all);
  fs::permissions(dir / "fleet" / "locked", fs::perms::none);
  fs::permissions(dir / "locked-top", fs::perms::none);
  struct Case {
    std::string args;
    int status;
    std::vector<std::string> said;  // each in stderr or stdout
  };
  const Case cases[] = {
      {"--baseline out fleet", 1,
       {"フォルダーを読み取れません: fleet/locked (アクセスが拒否されました)",
        "フォルダーのリンクが循環しています: fleet/loop (fleet の中)",
        "2 件の記録から基準を作りました (読み取れない 2 件を除きました)"}},
      {"--baseline out b.raw locked-top", 1,
       {"フォルダーを読み取れません: locked-top (アクセスが拒否されました)",
        "1 件の記録から基準を作りました (読み取れない 1 件を除きました)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string cmd = "cd '" + dir.string() + "' && " + as_user + "'" LEAFSCOPE_EXE "' --no-ui " + c.args +
                            " >out.txt 2>err.txt";
    const int status = status_of(std::system(cmd.c_str()));
    const std::string said = slurp(dir / "out.txt") + slurp(dir / "err.txt");
    EXPECT_EQ(status, c.status) << said;
    for (const std::string& part : c.said) EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said;
  }
  fs::permissions(dir / "fleet" / "locked", fs::perms::all);
  fs::permissions(dir / "locked-top", fs::perms::all);
}

}  // namespace
