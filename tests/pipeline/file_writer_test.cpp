// The files of a run replace the earlier ones whole, or not at all: on a full disk and with links
// planted at their names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/pipeline/program_run.h"

namespace fs = std::filesystem;
using namespace program_run;

namespace {


const std::string kRecording = LEAFSCOPE_TESTDATA "/fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw";
const std::string kReport = "Xeon_Gold_6230_2100MHz__2_cpuid.txt";
const std::string kHeader = "Xeon_Gold_6230_2100MHz_emu.h";
const std::string kSummary = "Xeon_Gold_6230_2100MHz_summary.txt";

// A tmpfs of its own (in a private mount namespace) holding the earlier files, filled up to its last
// page: the report and the header cannot be written whole, the summary can.
TEST(FileWriter, AFullDiskLeavesTheEarlierFilesWholeAndNoPartialFile) {
  if (status_of(std::system("unshare -rm true 2>/dev/null")) != 0) GTEST_SKIP() << "no private mount namespace here";
  const fs::path dir = fresh_dir("full");
  fs::create_directory(dir / "mnt");
  const std::string script =
      "cd '" + dir.string() + "' && mount -t tmpfs -o size=256k tmpfs mnt 2>/dev/null || exit 77\n"
      "cd mnt && mkdir cpuid\n"
      "for f in " + kReport + " " + kHeader + " " + kSummary + "; do echo \"earlier $f\" > cpuid/$f; done\n"
      "free=$(stat -f -c '%a*%S' . ) && head -c $(( $free - 4096 )) /dev/zero > filler\n"
      "'" LEAFSCOPE_EXE "' --no-ui --replay '" + kRecording + "' > ../out.txt 2> ../err.txt; echo $? > ../status\n"
      "ls -A cpuid > ../names && cp -r cpuid ../after\n";
  std::ofstream(dir / "full.sh") << script;
  const int status = status_of(std::system(("unshare -rm bash '" + (dir / "full.sh").string() + "'").c_str()));
  if (status == 77) GTEST_SKIP() << "no tmpfs can be mounted here";
  ASSERT_EQ(status, 0) << slurp(dir / "err.txt");

  EXPECT_EQ(slurp(dir / "status"), "1\n");
  EXPECT_EQ(slurp(dir / "names"), kReport + "\n" + kHeader + "\n" + kSummary + "\n") << "no temporary file is left";
  EXPECT_EQ(slurp(dir / "after" / kReport), "earlier " + kReport + "\n");
  EXPECT_EQ(slurp(dir / "after" / kHeader), "earlier " + kHeader + "\n");
  EXPECT_EQ(slurp(dir / "after" / kSummary).substr(0, 5), "name,") << "a file that fits is still written";
  const std::string err = slurp(dir / "err.txt");
  EXPECT_NE(err.find(kReport + " (空き容量がありません)"), std::string::npos) << err;
  EXPECT_NE(err.find(kHeader + " (空き容量がありません)"), std::string::npos) << err;
  EXPECT_EQ(slurp(dir / "out.txt").find(kReport), std::string::npos) << "a file not written is not announced";
}

// A link at an output name, or at the temporary name beside it, is replaced; what it points at stays.
TEST(FileWriter, LinksAtTheNamesAreReplacedNeverFollowed) {
  const fs::path dir = fresh_dir("links");
  const fs::path out = dir / "cpuid";
  fs::create_directory(out);
  for (const char* victim : {"victim-report", "victim-temporary"}) std::ofstream(dir / victim) << "keep";
  fs::create_symlink(dir / "victim-report", out / kReport);
  fs::create_symlink(dir / "victim-temporary", out / (kHeader + ".tmp"));
  fs::create_symlink(dir / "created-through-link", out / kSummary);  // dangling

  const fs::path clean = fresh_dir("links-clean");
  for (const fs::path& where : {clean, dir}) {
    const std::string cmd = "cd '" + where.string() + "' && '" LEAFSCOPE_EXE "' --no-ui --replay '" + kRecording +
                            "' >out.txt 2>err.txt";
    ASSERT_EQ(status_of(std::system(cmd.c_str())), 0) << slurp(where / "err.txt");
  }
  EXPECT_EQ(slurp(dir / "victim-report"), "keep");
  EXPECT_EQ(slurp(dir / "victim-temporary"), "keep");
  EXPECT_FALSE(fs::exists(dir / "created-through-link"));
  for (const std::string& name : {kReport, kHeader, kSummary}) {
    EXPECT_FALSE(fs::is_symlink(out / name)) << name;
    EXPECT_EQ(slurp(out / name), slurp(clean / "cpuid" / name)) << name << " is not what a run without links writes";
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(out / (kHeader + ".tmp"))));
  fs::remove_all(clean);
}

}  // namespace
