// The files of a run replace the earlier ones whole, or not at all: on a full disk and with links
// planted at their names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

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

// A link to a file at an output name is followed and that file replaced (the link stays); a link that
// names nothing is replaced itself, never created through; one at a killed run's temporary name is
// removed, one at an earlier version's temporary name left alone, and what those point at stays.
TEST(FileWriter, LinksToFilesAreFollowedAndOthersNeverWrittenThrough) {
  const fs::path dir = fresh_dir("links");
  const fs::path out = dir / "cpuid";
  fs::create_directory(out);
  for (const char* victim : {"victim-report", "victim-temporary", "victim-earlier"}) std::ofstream(dir / victim) << "keep";
  const std::string killed_runs = kHeader + ".leafscope-l1-0123456789abcdef.tmp";
  fs::create_symlink(dir / "victim-report", out / kReport);
  fs::create_symlink(dir / "victim-temporary", out / killed_runs);
  fs::create_symlink(dir / "victim-earlier", out / (kHeader + ".tmp"));
  fs::create_symlink(dir / "created-through-link", out / kSummary);  // dangling

  const fs::path clean = fresh_dir("links-clean");
  for (const fs::path& where : {clean, dir}) {
    const std::string cmd = "cd '" + where.string() + "' && '" LEAFSCOPE_EXE "' --no-ui --replay '" + kRecording +
                            "' >out.txt 2>err.txt";
    ASSERT_EQ(status_of(std::system(cmd.c_str())), 0) << slurp(where / "err.txt");
  }
  for (const char* victim : {"victim-temporary", "victim-earlier"}) EXPECT_EQ(slurp(dir / victim), "keep") << victim;
  EXPECT_FALSE(fs::exists(dir / "created-through-link"));
  EXPECT_TRUE(fs::is_symlink(out / kReport));
  EXPECT_EQ(slurp(dir / "victim-report"), slurp(clean / "cpuid" / kReport)) << "the linked file is the report";
  for (const std::string& name : {kReport, kHeader, kSummary})
    EXPECT_EQ(slurp(out / name), slurp(clean / "cpuid" / name)) << name << " is not what a run without links writes";
  EXPECT_FALSE(fs::is_symlink(out / kSummary)) << "a dangling link is replaced by the file";
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".tmp") left.push_back(entry.path().filename().string());
  EXPECT_TRUE(left.empty()) << "no temporary file beside the linked file: " << left.size();
  EXPECT_FALSE(fs::exists(fs::symlink_status(out / killed_runs)));
  EXPECT_TRUE(fs::is_symlink(out / (kHeader + ".tmp")));
  fs::remove_all(clean);
}

// A run killed while it writes leaves its temporary file, unlocked once the kernel has closed its
// descriptors; the next run removes it, and leaves the temporary file of a run still writing.
TEST(FileWriter, AKilledRunsTemporaryFileGoesWithTheNextRunAndAWritersStays) {
  const fs::path dir = fresh_dir("killed");
  const fs::path out = dir / "cpuid";
  fs::create_directory(out);
  // Each child takes its temporary file as the writer does (created, then locked) and waits.
  auto writer = [&](const std::string& name) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      const std::string path = (out / (name + ".leafscope-l" + std::to_string(::getpid()) + "-00000000000000ff.tmp"));
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      const bool held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::write(fd, "half", 4) == 4;
      (void)!::write(ready[1], held ? "y" : "n", 1);
      ::pause();
      ::_exit(0);
    }
    char answer = 0;
    EXPECT_EQ(::read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    ::close(ready[0]);
    ::close(ready[1]);
    return child;
  };
  const pid_t killed = writer(kReport), writing = writer(kSummary);
  ::kill(killed, SIGKILL);
  ::waitpid(killed, nullptr, 0);

  const std::string cmd = "cd '" + dir.string() + "' && '" LEAFSCOPE_EXE "' --no-ui --replay '" + kRecording +
                          "' >out.txt 2>err.txt";
  const int status = status_of(std::system(cmd.c_str()));
  ::kill(writing, SIGKILL);
  ::waitpid(writing, nullptr, 0);
  ASSERT_EQ(status, 0) << slurp(dir / "err.txt");
  std::vector<std::string> temporaries;
  for (const auto& entry : fs::directory_iterator(out))
    if (entry.path().extension() == ".tmp") temporaries.push_back(entry.path().filename().string());
  ASSERT_EQ(temporaries.size(), 1u);
  EXPECT_EQ(temporaries[0], kSummary + ".leafscope-l" + std::to_string(writing) + "-00000000000000ff.tmp");
  EXPECT_GT(fs::file_size(out / kReport), 1000u) << "the report is written";
}

}  // namespace

namespace {

// What stands at a name, as lstat and stat see it.
std::string kind_of(const fs::path& path) {
  struct stat named, pointed;
  if (::lstat(path.c_str(), &named) != 0) return "none";
  const char* link = S_ISLNK(named.st_mode) ? "link to " : "";
  if (S_ISLNK(named.st_mode) && ::stat(path.c_str(), &pointed) != 0) return "dangling link";
  const mode_t mode = S_ISLNK(named.st_mode) ? pointed.st_mode : named.st_mode;
  const char* what = S_ISCHR(mode) ? "character device" : S_ISBLK(mode) ? "block device" : S_ISFIFO(mode) ? "fifo"
                     : S_ISSOCK(mode) ? "socket" : S_ISREG(mode) ? "file" : "other";
  return std::string(link) + what;
}

// A listening Unix socket at `path`, kept while the object lives.
struct Socket {
  explicit Socket(const fs::path& path) : fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Socket() { ::close(fd); }
  int fd;
  bool bound;
};

}  // namespace

// An output name that is a device, a FIFO, a socket, or a link to one: a character device or a FIFO
// is written in place (a FIFO without a reader refused at once, never waited on), a socket or a block
// device refused; whatever stood there stands there afterwards, of the same kind.
TEST(FileWriter, DevicesAndFifosAreWrittenInPlaceOthersRefusedNoneReplaced) {
  const fs::path dir = fresh_dir("devices");
  const bool nodes = ::mknod((dir / "probe").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  fs::remove(dir / "probe");
  const Socket socket(dir / "socket");
  ASSERT_TRUE(socket.bound);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  fs::create_symlink("/dev/null", dir / "null-link");
  fs::create_symlink("/dev/full", dir / "full-link");
  fs::create_symlink("fifo", dir / "fifo-link");
  fs::create_symlink("/proc/self/fd/1", dir / "stdout-link");
  if (nodes) {
    ASSERT_EQ(::mknod((dir / "null-node").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::mknod((dir / "full-node").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    ASSERT_EQ(::mknod((dir / "block-node").c_str(), S_IFBLK | 0600, makedev(7, 0)), 0);
  }
  struct Case {
    const char* name;
    int status;
    const char* said;  // in stderr
    bool needs_nodes;
  };
  const Case cases[] = {
      {"null-link", 0, "", false},
      {"full-link", 1, "full-link (空き容量がありません)", false},
      {"fifo", 1, "fifo (読み手のいない名前付きパイプです)", false},
      {"fifo-link", 1, "fifo-link (読み手のいない名前付きパイプです)", false},
      {"socket", 1, "socket (ソケットには書き込めません)", false},
      {"stdout-link", 0, "", false},
      {"null-node", 0, "", true},
      {"full-node", 1, "full-node (空き容量がありません)", true},
      {"block-node", 1, "block-node (ブロックデバイスには書き込めません)", true},
  };
  for (const Case& c : cases) {
    if (c.needs_nodes && !nodes) continue;
    const std::string before = kind_of(dir / c.name);
    const RunResult run = run_in(dir, "--no-ui --replay '" + kRecording + "' --json " + c.name);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(kind_of(dir / c.name), before) << c.name;
    if (c.name == std::string("stdout-link")) {
      EXPECT_NE(run.out.find("leafscope/1"), std::string::npos) << run.out;
    }
  }

  // A FIFO with a reader takes the JSON as a redirection would give it.
  const std::string cmd = "cd '" + dir.string() + "' && (cat fifo > from-fifo &) && '" LEAFSCOPE_EXE
                          "' --no-ui --replay '" + kRecording + "' --json fifo-link >/dev/null 2>err.txt";
  EXPECT_EQ(status_of(std::system(cmd.c_str())), 0) << slurp(dir / "err.txt");
  for (int wait = 0; wait < 100 && slurp(dir / "from-fifo").find("\n}") == std::string::npos; ++wait) ::usleep(20000);
  EXPECT_EQ(slurp(dir / "from-fifo").substr(0, 1), "{");
  EXPECT_EQ(kind_of(dir / "fifo"), "fifo");
  if (!nodes) GTEST_SKIP() << "device nodes cannot be made here (mknod needs root and a file system that allows them)";
}

// A name of 250 bytes takes a temporary name that fits beside it: written, then replaced whole.
TEST(FileWriter, ALongNameIsWrittenAndReplaced) {
  const fs::path dir = fresh_dir("long-name");
  const std::string name = std::string(245, 'n') + ".json";
  for (int run = 0; run < 2; ++run) {
    const RunResult result = run_in(dir, "--no-ui --replay '" + kRecording + "' --json " + name);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(slurp(dir / name).substr(0, 1), "{");
  }
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(dir)) entries += entry.path().extension() == ".tmp";
  EXPECT_EQ(entries, 0u) << "no temporary file is left";
}

// In a sticky folder that anyone may write, a link another user planted is not followed (the kernel's
// rule for opens there): what it names stays, and the run says why.
TEST(FileWriter, AnotherUsersLinkInAStickyFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the link another owner";
  const fs::path dir = fresh_dir("sticky");
  fs::create_directory(dir / "shared");
  fs::permissions(dir / "shared", fs::perms::all | fs::perms::sticky_bit);
  std::ofstream(dir / "victim") << "keep";
  fs::create_symlink(dir / "victim", dir / "shared" / "out.json");
  ASSERT_EQ(::lchown((dir / "shared" / "out.json").c_str(), 65534, 65534), 0);
  const RunResult run = run_in(dir, "--no-ui --replay '" + kRecording + "' --json shared/out.json");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("out.json (ほかの利用者のシンボリックリンクには従いません)"), std::string::npos) << run.err;
  EXPECT_EQ(slurp(dir / "victim"), "keep");
}
