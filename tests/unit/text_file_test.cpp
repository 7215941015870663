// The file writer on either host (this suite also runs under Wine): a file is replaced whole, a
// temporary file left by a killed run is cleared, and a failure leaves what stood at the name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/text_file.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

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

TEST_F(TextFileTest, ALongerEarlierFileAndALeftoverTemporaryAreReplaced) {
  std::ofstream(dir_ / "a_summary.txt") << std::string(100000, 'x');
  std::ofstream(dir_ / "a_summary.txt.tmp") << "left by a run that was killed";
  OutputFiles files(dir_, Encoding::mbcs);
  ASSERT_TRUE(files.write("a_summary.txt", "名称\n")) << files.failures()[0];
  EXPECT_EQ(slurp(dir_ / "a_summary.txt"), "\x96\xBC\x8F\xCC\r\n");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"a_summary.txt"});
  ASSERT_EQ(files.written().size(), 1u);
  EXPECT_TRUE(files.written()[0].ends_with("a_summary.txt")) << files.written()[0];
}

TEST_F(TextFileTest, ADirectoryAtTheNameIsAFailureThatLeavesIt) {
  fs::create_directory(dir_ / "a_cpuid.txt");
  std::ofstream(dir_ / "a_cpuid.txt" / "inside") << "kept";
  OutputFiles files(dir_, Encoding::wide);
  EXPECT_FALSE(files.write("a_cpuid.txt", "text\n"));
  ASSERT_EQ(files.failures().size(), 1u);
  EXPECT_NE(files.failures()[0].find("a_cpuid.txt (同じ名前のディレクトリがあります)"), std::string::npos)
      << files.failures()[0];
  EXPECT_EQ(slurp(dir_ / "a_cpuid.txt" / "inside"), "kept");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"a_cpuid.txt"}) << "no temporary file is left";
  EXPECT_TRUE(files.written().empty());
}

}  // namespace
