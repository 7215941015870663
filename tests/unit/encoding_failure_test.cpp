// A converter that fails makes the file fail: nothing is written in its place and the failure names it.
#ifdef __linux__
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/text_file.h"
#include "tests/unit/host_files.h"

namespace {
bool g_refuse_iconv = false;
}  // namespace

// This test program's own iconv_open stands in front of the C library's, so that one test can make it
// fail as it does where the conversion modules are missing.
extern "C" iconv_t iconv_open(const char* to, const char* from) {
  if (g_refuse_iconv) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
  }
  using Open = iconv_t (*)(const char*, const char*);
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "iconv_open"));
  return real(to, from);
}

namespace {

namespace fs = std::filesystem;

TEST(EncodingFailure, AFileWhoseTextCannotBeConvertedIsAFailureAndTheEarlierFileStays) {
  const fs::path dir = fs::temp_directory_path() / ("leafscope-iconv-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "x_summary.txt") << "earlier";
  OutputFiles files(dir, Encoding::mbcs, host_files());
  g_refuse_iconv = true;
  const bool written = files.write("x_summary.txt", "名称\n");
  g_refuse_iconv = false;
  EXPECT_FALSE(written);
  ASSERT_EQ(files.failures().size(), 1u);
  EXPECT_NE(files.failures()[0].find("x_summary.txt (文字コードを変換できません)"), std::string::npos) << files.failures()[0];
  EXPECT_TRUE(files.written().empty());
  std::ifstream in(dir / "x_summary.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "earlier");
  EXPECT_TRUE(files.write("x_summary.txt", "名称\n")) << "the same text converts once iconv works";
  fs::remove_all(dir);
}

}  // namespace
#endif
