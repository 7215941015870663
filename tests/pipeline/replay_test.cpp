// The whole program on recorded processors, checked through the files it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "base/text_encoding.h"
#include "tests/pipeline/program_run.h"
#include "leafscope_version.h"
#include "tests/unit/host_files.h"

namespace fs = std::filesystem;
using namespace program_run;

namespace {

const std::string kData = LEAFSCOPE_TESTDATA;

TEST(Replay, TwoPackagesWriteTheReportWithThePackageCountInItsName) {
  const fs::path dir = fresh_dir("two");
  const RunResult r = run_in(dir, "--no-ui --replay '" + kData + "/fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "cpuid/Xeon_Gold_6230_2100MHz__2_cpuid.txt"));
  EXPECT_TRUE(fs::exists(dir / "cpuid/Xeon_Gold_6230_2100MHz_summary.txt"));
  EXPECT_TRUE(fs::exists(dir / "cpuid/Xeon_Gold_6230_2100MHz_emu.h"));
}

// The text files in each encoding --encoding names, and in the Linux host's own without it: the same
// text, each in its own bytes (the UTF-8 one, as the default run writes it, is the text itself), and
// the same JSON whatever the choice.
TEST(Replay, EveryEncodingWritesTheSameTextInItsOwnBytes) {
  const std::string names[] = {"cpuid/Xeon_Gold_6230_2100MHz__2_cpuid.txt", "cpuid/Xeon_Gold_6230_2100MHz_emu.h",
                               "cpuid/Xeon_Gold_6230_2100MHz_summary.txt", "capture.json"};
  struct Case {
    std::string args;
    Encoding encoding;
    std::string report_start;
  };
  const Case cases[] = {
      {"", Encoding::utf8, "現システム"},  // no byte order mark
      {"--encoding utf-8", Encoding::utf8, "現システム"},
      {"--encoding utf-16", Encoding::wide, "\xFF\xFE\xFE\x73"},
      {"--encoding=cp932", Encoding::mbcs, "\x8C\xBB\x83\x56"},
  };
  std::map<std::string, std::string> text;  // by name, from the first run
  for (const Case& c : cases) {
    const fs::path dir = fresh_dir("encoding");
    const RunResult r = run_in(dir, "--no-ui --json capture.json --replay '" + kData +
                                        "/fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw' " + c.args);
    ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
    for (const std::string& name : names) {
      const std::string bytes = slurp(dir / name);
      ASSERT_FALSE(bytes.empty()) << c.args << ": " << name;
      if (text.count(name) == 0) {
        text[name] = bytes;
        EXPECT_EQ(bytes.find('\r'), std::string::npos) << name << ": UTF-8 keeps \"\\n\" as it is";
      }
      const bool json = name.ends_with(".json");
      EXPECT_EQ(bytes, json ? text[name] : file_bytes(text[name], c.encoding, host_files())) << c.args << ": " << name;
    }
    EXPECT_TRUE(slurp(dir / names[0]).starts_with(c.report_start)) << c.args;
    fs::remove_all(dir);
  }
}

TEST(Replay, AFileThatCannotBeWrittenIsReportedAndTheOthersAreStillWritten) {
  const fs::path dir = fresh_dir("blocked");
  // A directory where the emulation header should go: the header cannot be created, even by root.
  fs::create_directories(dir / "cpuid/Xeon_Gold_6230_2100MHz_emu.h");
  const RunResult r = run_in(dir, "--no-ui --replay '" + kData + "/fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Xeon_Gold_6230_2100MHz_emu.h"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "cpuid/Xeon_Gold_6230_2100MHz__2_cpuid.txt"));
  EXPECT_TRUE(fs::is_regular_file(dir / "cpuid/Xeon_Gold_6230_2100MHz_summary.txt"));
  EXPECT_EQ(r.out.find("_emu.h"), std::string::npos) << "a file not written is not announced: " << r.out;
}

TEST(Replay, AnOutputDirectoryThatCannotBeMadeFailsTheRun) {
  const fs::path dir = fresh_dir("nodir");
  std::ofstream(dir / "cpuid") << "a file where the directory should be";
  const RunResult r = run_in(dir, "--no-ui --replay '" + kData + "/fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cpuid"), std::string::npos) << r.err;
}

TEST(Replay, ASecondRunReplacesTheFilesOfTheFirst) {
  const fs::path dir = fresh_dir("again");
  const std::string args = "--no-ui --replay '" + kData + "/fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw'";
  ASSERT_EQ(run_in(dir, args).status, 0);
  const fs::path summary = dir / "cpuid/Xeon_Gold_6230_2100MHz_summary.txt";
  const std::string first = slurp(summary);
  std::ofstream(summary) << "stale text that is longer than nothing";
  ASSERT_EQ(run_in(dir, args).status, 0);
  EXPECT_EQ(slurp(summary), first);
}

TEST(CommandLine, StatusAndMessages) {
  const fs::path dir = fresh_dir("args");
  std::ofstream(dir / "bad.raw") << "CPU 0:\n   0x00000000 0x00: eax=0x1 ebx=0x2 ecx=0x3\n";
  struct Case {
    std::string args;
    int status;
    std::string out, err;  // a part of what stdout and stderr say ("" when the stream must stay empty)
    bool usage = false;    // refused as a usage error: the message and a line pointing to --help
  };
  const Case cases[] = {
      {"--help", 0, "使い方: leafscope [--replay FILE] [--json FILE] [--encoding ENC] [--lang LANG] [--no-ui]\n", ""},
      {"--version", 0, "leafscope " LEAFSCOPE_VERSION_TEXT "\n", ""},
      {"-h", 0, "  -h, --help", ""},
      {"--bogus", 2, "", "--bogus", true},
      {"-x", 2, "", "不明な引数です: -x", true},
      {"--replay", 2, "", "--replay", true},
      {"--json", 2, "", "--json", true},
      {"--encoding", 2, "", "--encoding には utf-8、utf-16、cp932", true},
      {"--encoding utf16le --replay bad.raw", 2, "", "utf16le", true},
      {"--encoding= --no-ui", 2, "", "--encoding", true},
      {"--no-ui --replay bad.raw --json ''", 2, "", "--json", true},
      {"--no-ui --replay bad.raw --json=", 2, "", "--json", true},
      // Given twice, in either form: refused, whichever would have won.
      {"--no-ui --no-ui --replay bad.raw", 2, "", "--no-ui は一度だけ指定できます", true},
      {"--replay bad.raw --replay=bad.raw", 2, "", "--replay は一度だけ指定できます", true},
      {"--compare bad.raw --compare bad.raw", 2, "", "--compare は一度だけ指定できます", true},
      {"-h --help", 2, "", "--help は一度だけ指定できます", true},
      {"--replay bad.raw --side host --side=guest", 2, "", "--side は一度だけ指定できます", true},
      {"--compare bad.raw --brief --brief", 2, "", "--brief は一度だけ指定できます", true},
      // An option that would do nothing in the chosen mode, named with the mode.
      {"--compare bad.raw --encoding cp932", 2, "", "--encoding は --compare と同時に指定できません", true},
      {"--replay bad.raw --help", 2, "", "--replay は --help と同時に指定できません", true},
      {"--version --no-ui", 2, "", "--no-ui は --version と同時に指定できません", true},
      {"--help --version", 2, "", "--version は --help と同時に指定できません", true},
      {"--brief --replay bad.raw", 2, "", "--brief は --compare と一緒に指定してください", true},
      {"--baseline out bad.raw --side host", 2, "", "--side は --replay で読み取るログ", true},
      {"--side host --help", 2, "", "--side は --help と同時に指定できません", true},
      // --no-ui, which a comparison implies, is accepted: the recording is read, and refused.
      {"--compare bad.raw bad.raw --no-ui", 2, "", "bad.raw:2:"},
      {"--no-ui --replay bad.raw", 1, "", "bad.raw:2:"},
      {"--no-ui --replay missing.raw", 1, "", "missing.raw"},
  };
  for (const Case& c : cases) {
    const RunResult r = run_in(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    for (const auto& [stream, part] : {std::pair{r.out, c.out}, std::pair{r.err, c.err}}) {
      if (part.empty()) EXPECT_EQ(stream, "") << c.args;
      else EXPECT_NE(stream.find(part), std::string::npos) << c.args << ": " << stream;
    }
    if (c.usage) {
      EXPECT_NE(r.err.find("\n詳しくは leafscope --help を実行してください\n"), std::string::npos) << c.args << ": " << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << c.args << ": the message and one line: " << r.err;
    }
  }
  EXPECT_FALSE(fs::exists(dir / "cpuid")) << "a refused recording writes nothing";
}

// Standard output that cannot take what the run says there (the files' names, the console view, the
// usage) fails the run, and stderr says so once.
TEST(CommandLine, StandardOutputThatCannotBeWrittenFailsTheRun) {
  const std::string recording = "--replay '" + kData + "/fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw'";
  struct Case {
    std::string name;
    std::string args;
    bool blocked;     // a file where the directory goes: nothing is written, only the view is said
    std::string err;  // a part of stderr besides the failure of standard output
  };
  const Case cases[] = {
      {"names", "--no-ui " + recording, false, ""},
      {"names_and_view", recording, false, ""},
      {"view", recording, true, "ディレクトリを作成できません"},
      {"usage", "--help", false, ""},
      {"version", "--version", false, ""},
  };
  for (const Case& c : cases) {
    const fs::path dir = fresh_dir("stdout-" + c.name);
    if (c.blocked) std::ofstream(dir / "cpuid") << "not a directory";
    const RunResult r = run_in(dir, c.args, "/dev/full");
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
    const std::string said = "標準出力に書き込めません";
    const std::size_t at = r.err.find(said);
    EXPECT_NE(at, std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << c.name << ": said once: " << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
  }
}

}  // namespace
