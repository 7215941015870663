#include "ui/console_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/command_line.h"
#include "base/catalogue.h"
#include "base/text_format.h"
#include "recording/recorded_machine.h"
#include "test_files.h"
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

// The runs of narrow characters between spaces, bars and wide characters: the words that a line
// break must leave whole. Rules and frame edges ("---+---", "+----+") are drawn to the width and left out.
std::set<std::string> words_of(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  auto end_word = [&] {
    if (!word.empty() && word.find_first_not_of("-+") != std::string::npos) words.insert(word);
    word.clear();
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = next_code_point(text, pos);
    if (cp == ' ' || cp == '|' || cp == '\n' || terminal_columns(text.substr(start, pos - start)) == 2)
      end_word();
    else
      word.append(text, start, pos - start);
  }
  end_word();
  return words;
}

// Every recorded machine fits terminals of 80, 100 and 160 columns: no line passes the width, and
// every word of a line is a word of the same view laid out without a limit, so none was broken.
TEST(ConsoleViewTest, EveryRecordingFitsItsTerminal) {
  const auto raws = recordings(LEAFSCOPE_FIXTURES);
  if (raws.empty()) GTEST_SKIP() << "the shared recordings are not here";
  for (const auto& raw : raws) {
    RecordedMachine machine = RecordedMachine::load(raw.string());
    CPU_SYS sys;
    capture_system(sys, machine);
    const std::set<std::string> whole = words_of(console_view(sys, 1'000'000));
    for (const int width : {80, 100, 160}) {
      const std::string text = console_view(sys, width);
      for (const std::string& line : lines_of(text))
        ASSERT_LE(terminal_columns(line), width) << raw << " at " << width << ":\n" << line;
      for (const std::string& word : words_of(text))
        ASSERT_TRUE(whole.count(word)) << raw << " at " << width << " breaks a word: " << word;
    }
  }
}

TEST(ConsoleViewTest, WrapText) {
  struct Case {
    const char* text;
    int columns;
    const char* wrapped;
  } const cases[] = {
      {"short line", 80, "short line\n"},
      {"one two three four", 9, "one two\n    three\n    four\n"},
      // Japanese breaks between characters, but never before a closing mark nor after an opening one;
      // a katakana word stays whole.
      {"あいうえお、かきくけ", 10, "あいうえ\nお、かきく\nけ\n"},
      {"あい（うえお）", 6, "あい\n（うえ\nお）\n"},
      {"ラインサイズ64Byte", 12, "ラインサイズ\n64Byte\n"},
      // A word longer than the line is cut, having nowhere else to go.
      {"abcdefghij", 4, "abcd\nefgh\nij\n"},
      // An option's description goes on under its text, and the lines written under it join it again.
      {"  --json FILE  aa bb cc dd ee\n               ff gg hh\n", 32,
       "  --json FILE  aa bb cc dd ee ff\n               gg hh\n"},
      {"  -x A  説明の\n        つづき\n", 16, "  -x A  説明のつ\n        づき\n"},
      {"  -x A  説明の\n        つづき\n", 100, "  -x A  説明のつづき\n"},
      // A line without a gap goes on under its first word.
      {"usage: prog [--one] [--two]", 20, "usage: prog [--one]\n       [--two]\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_text(c.text, c.columns), c.wrapped) << c.text << " at " << c.columns;
}

// The usage text fits a narrow terminal with every word it holds, none broken.
TEST(ConsoleViewTest, UsageFitsItsTerminal) {
  for (const Lang lang : {Lang::ja, Lang::en})
    for (const int width : {60, 80}) {
      const std::string usage = tr_in(Text::usage, lang);
      const std::string text = wrap_text(usage, width);
      for (const std::string& line : lines_of(text)) EXPECT_LE(terminal_columns(line), width) << line;
      EXPECT_EQ(words_of(text), words_of(usage)) << width;
    }
}

TEST(ConsoleViewTest, ConsoleColumns) {
  struct Case {
    bool terminal;
    int terminal_width;
    const char* variable;
    int columns;
  } const cases[] = {
      {true, 132, nullptr, 132}, {true, 132, "90", 132},  // the terminal's own width wins
      {true, 0, nullptr, 80},    {true, 0, "90", 80},     // a terminal whose size cannot be read
      {true, 5, nullptr, kLeastColumns},
      {false, 0, "90", 90},      {false, 0, "7", kLeastColumns}, {false, 0, "99999999999999", kMostColumns},
      // Files and pipes keep their layout unless COLUMNS holds a number.
      {false, 0, nullptr, 0},    {false, 0, "", 0}, {false, 0, "0", 0}, {false, 0, "80x", 0}, {false, 0, "-80", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(console_columns(c.terminal, c.terminal_width, c.variable), c.columns)
        << c.terminal << " " << c.terminal_width << " " << (c.variable ? c.variable : "(unset)");
}

}  // namespace
