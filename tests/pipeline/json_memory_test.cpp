// The JSON reader's memory: a recording padded to just under the size limit with a part no field
// names is read within a small multiple of its size, and where memory is short the run says so and
// ends with status 1, never with a signal.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/pipeline/program_run.h"

namespace fs = std::filesystem;
using namespace program_run;

namespace {

struct LimitedRun {
  int status;   // the exit status, or -signal
  long peak_kb;  // the largest resident size
};

// The program on `args` in `dir`, its address space limited to `limit` bytes (0: no limit).
LimitedRun run_limited(const fs::path& dir, const std::vector<std::string>& args, rlim_t limit) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (limit != 0) {
      const rlimit bound{limit, limit};
      ::setrlimit(RLIMIT_AS, &bound);
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    std::freopen("out.txt", "w", stdout);
    std::freopen("err.txt", "w", stderr);
    std::vector<char*> argv{const_cast<char*>(LEAFSCOPE_EXE)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(LEAFSCOPE_EXE, argv.data());
    ::_exit(127);
  }
  int raw = 0;
  rusage usage{};
  ::wait4(child, &raw, 0, &usage);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw), usage.ru_maxrss};
}

TEST(JsonMemory, APaddedRecordingIsReadWithinASmallMultipleOfItsSize) {
#if defined(LEAFSCOPE_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve terabytes of address space and keep freed memory in quarantine, so "
                  "neither a limit on the address space nor the peak means anything in this build";
#endif
  const fs::path dir = fresh_dir("json-memory");
  const std::string recording = LEAFSCOPE_TESTDATA "/fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw";
  ASSERT_EQ(run_limited(dir, {"--no-ui", "--replay", recording, "--json", "small.json"}, 0).status, 0);
  const std::string small = slurp(dir / "small.json");
  ASSERT_EQ(small.substr(0, 1), "{");
  // Empty objects are the dearest padding for a parser that keeps a tree: a few bytes of text each.
  constexpr std::size_t kSize = 255u << 20;
  {
    std::ofstream big(dir / "big.json", std::ios::binary);
    const std::string head = "{\"padding\": [{}";
    big << head;
    const std::string block = [] {
      std::string b;
      for (int i = 0; i < 4096; ++i) b += ",{}";
      return b;
    }();
    std::size_t written = head.size();
    while (written + block.size() + small.size() + 8 < kSize) {
      big << block;
      written += block.size();
    }
    big << "], " << small.substr(1);
  }
  ASSERT_GT(fs::file_size(dir / "big.json"), kSize - (1u << 20));

  struct Case {
    rlim_t limit;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {rlim_t{1536} << 20, 0, ""},  // room for the text and a parse that keeps only what it reads
      {rlim_t{200} << 20, 1, "メモリが足りないため、終了します"},  // no room for the text itself
  };
  for (const Case& c : cases) {
    const LimitedRun run = run_limited(dir, {"--no-ui", "--replay", "big.json"}, c.limit);
    const std::string err = slurp(dir / "err.txt");
    EXPECT_EQ(run.status, c.status) << (c.limit >> 20) << " MiB: " << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    if (c.status == 0) {
      EXPECT_LT(run.peak_kb, 1L << 20) << "the peak must stay below 1 GiB";
    }
  }
  fs::remove_all(dir);
}

}  // namespace
