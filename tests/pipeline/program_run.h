// What the whole-program tests share: running the built program in a directory of its own and
// reading back what it wrote.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace program_run {

namespace fs = std::filesystem;

// The program speaks the environment's language: these tests read its Japanese whatever the
// machine's locale is (a test of the choice sets the variables on its own command).
inline const bool kJapaneseLocale = ::setenv("LC_ALL", "C.UTF-8", 1) == 0;
// Nor does the console follow the width of a terminal the tests were started from.
inline const bool kNoColumns = ::unsetenv("COLUMNS") == 0;

inline std::string slurp(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// An empty directory of this process's own, named for the test.
inline fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("leafscope-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline int status_of(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

struct RunResult {
  int status;
  std::string out, err;
};

// Runs the program in `dir` with `args` (shell words), its standard output to dir/`stdout_to` and its
// standard error to dir/err.txt.
inline RunResult run_in(const fs::path& dir, const std::string& args, const std::string& stdout_to = "out.txt") {
  const std::string cmd =
      "cd '" + dir.string() + "' && '" LEAFSCOPE_EXE "' " + args + " >" + stdout_to + " 2>err.txt";
  const int status = status_of(std::system(cmd.c_str()));
  return {status, slurp(dir / "out.txt"), slurp(dir / "err.txt")};
}

// Every file the program wrote below dir/cpuid, by name; none where it made no such folder.
inline std::map<std::string, std::string> written(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (fs::is_directory(dir / "cpuid"))
    for (const auto& e : fs::directory_iterator(dir / "cpuid")) files[e.path().filename().string()] = slurp(e.path());
  return files;
}

// Two runs of one recording in two forms: both succeed, and the second wrote byte for byte the files
// of the first, at least its report, summary and header.
inline void expect_same_files(const RunResult& a, const fs::path& a_dir, const RunResult& b, const fs::path& b_dir) {
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  const auto files = written(a_dir);
  EXPECT_GE(files.size(), 3u);
  EXPECT_TRUE(files == written(b_dir)) << "the files differ";
}

}  // namespace program_run
