// What the whole-program tests share: running the built program in a directory of its own and
// reading back what it wrote.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace program_run
