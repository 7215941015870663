#include "ui/console_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "recording/recorded_machine.h"
#include "ui_records.h"

using namespace ui_test;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Terminal columns at which '|' stands in a line.
std::vector<int> bar_columns(const std::string& line) {
  std::vector<int> columns;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] == '|') columns.push_back(terminal_columns(line.substr(0, i)));
  return columns;
}

TEST(ConsoleViewTest, TerminalColumns) {
  struct Case {
    const char* text;
    int columns;
  } const cases[] = {
      {"", 0},
      {"Family 6", 8},
      {"ソケット0", 9},
      {"ＭＳ 明朝", 9},
      {"ｿｹｯﾄ", 4},  // halfwidth katakana
      {"12kμOPs", 7},
      {"©®", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(terminal_columns(c.text), c.columns) << c.text;
}

// Two sockets of four cores and eight threads each: a Xeon X5550 machine from hwloc's x86 tests.
TEST(ConsoleViewTest, RecordedTwoSocketXeon) {
  RecordedMachine machine = RecordedMachine::load(kNehalem);
  CPU_SYS sys;
  capture_system(sys, machine);
  std::ifstream golden(std::string(LEAFSCOPE_TESTDATA) + "/golden/console_view_two_socket_xeon.txt",
                       std::ios::binary);
  ASSERT_TRUE(golden) << "golden file missing";
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(console_view(sys), expected.str());
}

// A brand may hold any bytes: control characters must not reach the terminal as commands, tabs and
// line ends must not break the table, and bytes of 80h and above show as the characters of the same
// number, as in the wide build.
TEST(ConsoleViewTest, BrandBytesAreMadeSafe) {
  const std::string brand = "  Evil\x1b[2J\tCPU\r\n\x9b" "6n \xae\xb5";
  const std::string text = console_view(system_of(package(1, {0}, 0x000306A9, brand)));
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\t'), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos);
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "名称               | Evil?[2JCPU?6n ®µ");
}

// Six sockets of eight cores with two threads, numbered as a large Xeon numbers them: the table and
// the drawing move on to further bands instead of running past 120 columns, every band's table stays
// aligned, and every processor number appears exactly once in the drawing.
TEST(ConsoleViewTest, WideMachinesWrapIntoBands) {
  std::vector<std::unique_ptr<CPU_PKG>> packages;
  for (int s = 0; s < 6; ++s) {
    std::vector<int> threads;
    for (int c = 0; c < 8; ++c) threads.insert(threads.end(), {8 * s + c, 8 * s + c + 48});
    packages.push_back(package(8, threads, 0x000306A9, "Intel(R) Xeon(R) CPU E7-8857 v2 @ 3.00GHz"));
  }
  const std::string text = console_view(system_of(std::move(packages)));
  const std::vector<std::string> lines = lines_of(text);

  std::vector<int> bars;
  int table_bands = 0;
  std::size_t k = 0;
  for (; k < lines.size() && !lines[k].starts_with("ソケット"); ++k) {
    EXPECT_LE(terminal_columns(lines[k]), 120) << lines[k];
    if (lines[k].empty()) continue;
    if (lines[k].starts_with("名称   ") && lines[k].find("ソケット") != std::string::npos) {
      ++table_bands;
      bars = bar_columns(lines[k]);
    } else if (!lines[k].starts_with("---")) {
      EXPECT_EQ(bar_columns(lines[k]), bars) << lines[k];
    }
  }
  EXPECT_GT(table_bands, 1);

  std::map<int, int> shown;
  int drawing_bands = 0;
  for (; k < lines.size(); ++k) {
    EXPECT_LE(terminal_columns(lines[k]), 120) << lines[k];
    if (lines[k].starts_with("ソケット")) ++drawing_bands;
    static const std::regex box(R"(\| ([0-9]+) ([0-9]+) +\|)");
    for (auto it = std::sregex_iterator(lines[k].begin(), lines[k].end(), box); it != std::sregex_iterator(); ++it) {
      ++shown[std::stoi((*it)[1])];
      ++shown[std::stoi((*it)[2])];
    }
  }
  EXPECT_GT(drawing_bands, 1);
  std::map<int, int> once;
  for (int n = 0; n < 96; ++n) once[n] = 1;
  EXPECT_EQ(shown, once);
}

// An empty cache table and a processor without leaf 1 leave cells empty, not the table misaligned.
TEST(ConsoleViewTest, EmptyCellsKeepTheTableAligned) {
  auto bare = package(0, {}, 0, "");
  bare->set_table(CPU_PKG::Table::basic, {{0, 0, 0, 0}});
  std::vector<std::unique_ptr<CPU_PKG>> packages;
  packages.push_back(std::move(bare));
  packages.push_back(package(1, {0}));
  const std::vector<std::string> lines = lines_of(console_view(system_of(std::move(packages))));
  ASSERT_GE(lines.size(), 12u);
  const std::vector<int> bars = bar_columns(lines[0]);
  ASSERT_EQ(bars.size(), 2u);
  for (std::size_t k = 2; k < 12; ++k) EXPECT_EQ(bar_columns(lines[k]), bars) << lines[k];
}

}  // namespace
