// The file writer on either host (this suite also runs under Wine): a file is replaced whole, a
// temporary file left by a killed run is cleared (and only such), and a failure leaves what stood at
// the name.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/text_file.h"
#include "test_files.h"
#include "tests/unit/host_files.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Holds a file open as a writer holds its temporary file while it writes.
class HeldFile {
 public:
  explicit HeldFile(const fs::path& path) {
#ifdef _WIN32
    handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
#else
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
#endif
  }
  ~HeldFile() {
#ifdef _WIN32
    CloseHandle(handle_);
#else
    ::close(fd_);
#endif
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
#ifdef _WIN32
  HANDLE handle_;
#else
  int fd_;
#endif
};

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("leafscope-writer-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(TextFileTest, ALongerEarlierFileIsReplacedWhole) {
  std::ofstream(dir_ / "a_summary.txt") << std::string(100000, 'x');
  OutputFiles files(dir_, Encoding::mbcs, host_files());
  ASSERT_TRUE(files.write("a_summary.txt", "名称\n")) << files.failures()[0];
  EXPECT_EQ(slurp(dir_ / "a_summary.txt"), "\x96\xBC\x8F\xCC\r\n");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"a_summary.txt"}) << "no temporary file is left";
  ASSERT_EQ(files.written().size(), 1u);
  EXPECT_TRUE(files.written()[0].ends_with("a_summary.txt")) << files.written()[0];
}

TEST(TemporaryName, EachIsTheRunsOwnAndKnownByItsForm) {
  const fs::path first = temporary_path_of("d/a_cpuid.txt", host_files()), second = temporary_path_of("d/a_cpuid.txt", host_files());
  EXPECT_NE(first, second);
  const std::string own = first.filename().string();
  EXPECT_TRUE(own.starts_with("a_cpuid.txt.leafscope-" + std::string(1, host_files().temporary_host()) +
                              std::to_string(host_files().process_id()) + "-"))
      << own;
  EXPECT_EQ(temporary_host_of(first.filename()), host_files().temporary_host());
  struct Case {
    const char* name;
    char host;
  };
  const Case cases[] = {
      {"a.txt.leafscope-l12-0123456789abcdef.tmp", 'l'},
      {"a.txt.leafscope-w7-fedcba9876543210.tmp", 'w'},
      {"a.txt.tmp", 0},                                   // an earlier version's, or the user's
      {"a.txt.leafscope-x12-0123456789abcdef.tmp", 0},   // no such host
      {"a.txt.leafscope-l-0123456789abcdef.tmp", 0},     // no process id
      {"a.txt.leafscope-l12-0123456789ABCDEF.tmp", 0},   // not this program's digits
      {"a.txt.leafscope-l12-0123456789abcde.tmp", 0},    // fifteen digits
      {".leafscope-l12-0123456789abcdef.tmp", 0},        // the temporary of no name
      {"a.txt.leafscope-l12-0123456789abcdef.tmp.x", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(temporary_host_of(c.name), c.host) << c.name;
}

// A killed run's temporary file (nobody holds it) goes with the next write into the folder; one that
// a writer holds, a directory of that form, the other host's recent one and names of other forms stay.
TEST_F(TextFileTest, KilledRunsLeftoversGoAndNothingElse) {
  const char other = host_files().temporary_host() == 'l' ? 'w' : 'l';
  const std::string stale = temporary_path_of("b_emu.h", host_files()).string();
  const std::string held = temporary_path_of("b_emu.h", host_files()).string();
  const std::string foreign_recent = std::string("c.h.leafscope-") + other + "1-00000000000000aa.tmp";
  const std::string foreign_old = std::string("c.h.leafscope-") + other + "1-00000000000000bb.tmp";
  const std::string directory = temporary_path_of("d.h", host_files()).string();
  for (const std::string& name : {stale, held, foreign_recent, foreign_old, std::string("a_summary.txt.tmp")})
    std::ofstream(dir_ / name) << "left";
  fs::last_write_time(dir_ / foreign_old, fs::file_time_type::clock::now() - std::chrono::hours(2));
  fs::create_directory(dir_ / directory);
  const HeldFile holder(dir_ / held);

  OutputFiles files(dir_, Encoding::mbcs, host_files());
  ASSERT_TRUE(files.write("a_summary.txt", "x\n")) << files.failures()[0];
  std::vector<std::string> expected = {"a_summary.txt", "a_summary.txt.tmp", directory, foreign_recent, held};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir_), expected);
}

// A directory at an earlier version's temporary name (which blocked that name on every run) does not
// stop the write: each run's temporary name is its own.
TEST_F(TextFileTest, ADirectoryAtATemporaryNameDoesNotBlockTheFile) {
  fs::create_directory(dir_ / "a_cpuid.txt.tmp");
  OutputFiles files(dir_, Encoding::mbcs, host_files());
  EXPECT_TRUE(files.write("a_cpuid.txt", "text\n")) << files.failures()[0];
  EXPECT_EQ(slurp(dir_ / "a_cpuid.txt"), "text\r\n");
  EXPECT_TRUE(fs::is_directory(dir_ / "a_cpuid.txt.tmp"));
}

TEST_F(TextFileTest, ADirectoryAtTheNameIsAFailureThatLeavesIt) {
  fs::create_directory(dir_ / "a_cpuid.txt");
  std::ofstream(dir_ / "a_cpuid.txt" / "inside") << "kept";
  OutputFiles files(dir_, Encoding::wide, host_files());
  EXPECT_FALSE(files.write("a_cpuid.txt", "text\n"));
  ASSERT_EQ(files.failures().size(), 1u);
  EXPECT_NE(files.failures()[0].find("a_cpuid.txt (同じ名前のディレクトリがあります)"), std::string::npos)
      << files.failures()[0];
  EXPECT_EQ(slurp(dir_ / "a_cpuid.txt" / "inside"), "kept");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"a_cpuid.txt"}) << "no temporary file is left";
  EXPECT_TRUE(files.written().empty());
}

#ifdef _WIN32
// A reader that opened the file without sharing its deletion (as most programs open files) blocks the
// move while it reads: a short read only delays the write; one that outlasts the retries is reported,
// and the earlier file stays whole.
TEST_F(TextFileTest, AReaderHoldingTheFileDelaysTheMoveOrIsReported) {
  struct Case {
    int held_ms;
    bool written;
  };
  for (const Case& c : {Case{300, true}, Case{5000, false}}) {
    std::ofstream(dir_ / "a_cpuid.txt") << "earlier";
    HANDLE reader = CreateFileW((dir_ / "a_cpuid.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    std::thread closer([&] {
      Sleep(static_cast<DWORD>(c.held_ms));
      CloseHandle(reader);
    });
    OutputFiles files(dir_, Encoding::mbcs, host_files());
    const bool written = files.write("a_cpuid.txt", "new\n");
    closer.join();
    EXPECT_EQ(written, c.written) << c.held_ms;
    EXPECT_EQ(slurp(dir_ / "a_cpuid.txt"), c.written ? "new\r\n" : "earlier") << c.held_ms;
    if (!c.written) {
      ASSERT_EQ(files.failures().size(), 1u);
      EXPECT_NE(files.failures()[0].find("a_cpuid.txt (アクセスが拒否されました (ほかのプログラムが開いている可能性があります))"), std::string::npos)
          << files.failures()[0];
    }
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"a_cpuid.txt"}) << "no temporary file is left";
  }
}
#endif

}  // namespace

#ifndef _WIN32
namespace {

// The readers' open cannot block, whatever stands at the name: a FIFO without a writer (where an
// ordinary open waits for one) and a device are told by their kind, a file opens.
TEST(OpenForReading, NeverBlocksAndTellsWhatIsNoFile) {
  const fs::path dir = fs::temp_directory_path() / ("leafscope-open-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  std::ofstream(dir / "file") << "CPU 0:\n";
  fs::create_symlink("fifo", dir / "fifo-link");
  struct Case {
    fs::path path;
    Files::Kind kind;
    bool opened;
  };
  const Case cases[] = {
      {dir / "file", Files::Kind::regular, true},
      {dir / "fifo", Files::Kind::fifo, false},
      {dir / "fifo-link", Files::Kind::fifo, false},
      {"/dev/null", Files::Kind::device, false},
      {dir, Files::Kind::directory, false},
  };
  for (const Case& c : cases) {
    auto opening = std::async(std::launch::async, [&] {
      std::error_code error;
      Files::Kind kind = Files::Kind::other;
      const bool opened = host_files().open_for_reading(c.path, error, kind) != nullptr;
      return std::pair{opened, kind};
    });
    ASSERT_EQ(opening.wait_for(std::chrono::seconds(5)), std::future_status::ready) << c.path << " blocked";
    const auto [opened, kind] = opening.get();
    EXPECT_EQ(opened, c.opened) << c.path;
    EXPECT_EQ(kind, c.kind) << c.path;
  }
  fs::remove_all(dir);
}

}  // namespace
#endif

namespace {

// The writer sees the disk only through its Files: one whose disk is full makes every file a failure
// that names it and why, and the writer goes on to the next file.
class FullDisk final : public Files {
 public:
  bool replace(const fs::path&, std::string_view, std::string& reason) const override {
    reason = host_files().error_words(std::make_error_code(std::errc::no_space_on_device));
    return false;
  }
  void remove_abandoned(const fs::path& path) const override { host_files().remove_abandoned(path); }
  bool create_folder(const fs::path& dir, std::string& reason) const override { return host_files().create_folder(dir, reason); }
  std::optional<FileIdentity> identity(const fs::path& path) const override { return host_files().identity(path); }
  std::unique_ptr<std::istream> open_for_reading(const fs::path& path, std::error_code& error, Kind& kind) const override {
    return host_files().open_for_reading(path, error, kind);
  }
  bool utf16_to_cp932(std::u16string_view utf16, std::string& out) const override { return host_files().utf16_to_cp932(utf16, out); }
  std::string error_words(const std::error_code& error) const override { return host_files().error_words(error); }
  char temporary_host() const override { return host_files().temporary_host(); }
  unsigned long process_id() const override { return host_files().process_id(); }
};

TEST_F(TextFileTest, AFullDiskFailsEachFileNamingItAndGoesOn) {
  const FullDisk full;
  OutputFiles files(dir_, Encoding::mbcs, full);
  ASSERT_TRUE(files.prepare());
  EXPECT_FALSE(files.write("a_cpuid.txt", "名称\n"));
  EXPECT_FALSE(files.write_utf8("a.json", "{}\n"));
  ASSERT_EQ(files.failures().size(), 2u);
  EXPECT_NE(files.failures()[0].find("a_cpuid.txt (空き容量がありません)"), std::string::npos) << files.failures()[0];
  EXPECT_NE(files.failures()[1].find("a.json (空き容量がありません)"), std::string::npos) << files.failures()[1];
  EXPECT_TRUE(files.written().empty());
}

}  // namespace

namespace {

// A folder that cannot be made is a failure that says why, in the same words on either host.
TEST_F(TextFileTest, AFolderThatCannotBeMadeSaysWhy) {
  std::ofstream(dir_ / "taken") << "a file";
  const struct {
    fs::path dir;
    const char* why;
  } cases[] = {
      {dir_ / "taken", "(同じ名前のファイルがあります)"},
      {dir_ / "missing" / "cpuid", "(ディレクトリがありません)"},
  };
  for (const auto& c : cases) {
    OutputFiles files(c.dir, Encoding::utf8, host_files());
    EXPECT_FALSE(files.prepare()) << c.dir;
    ASSERT_EQ(files.failures().size(), 1u);
    EXPECT_NE(files.failures()[0].find(std::string("ディレクトリを作成できません: ") + path_text(c.dir) + " " + c.why),
              std::string::npos)
        << files.failures()[0];
  }
  OutputFiles made(dir_ / "cpuid", Encoding::utf8, host_files());
  EXPECT_TRUE(made.prepare());
  EXPECT_TRUE(made.prepare()) << "a folder that is there already is fine";
}

}  // namespace
