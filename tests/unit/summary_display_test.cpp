#include "ui/summary_display.h"

#include <gtest/gtest.h>

#include "recording/recorded_machine.h"
#include "ui_records.h"

using namespace ui_test;

namespace {

TextSize eight_per_byte(const std::string& text) { return {8 * static_cast<int>(text.size()), 16}; }

TEST(SummaryDisplayTest, ControlCharactersLeftOut) {
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {
      {"\t\tFamily 6,Model a,Stepping 5\n", "Family 6,Model a,Stepping 5"},
      {"\t\tExt Family 06,Ext Model 1a\n", "Ext Family 06,Ext Model 1a"},
      {"a\rb\x7f" "c\x01", "abc"},
      {"32kByte * 4個 8way ラインサイズ64Byte", "32kByte * 4個 8way ラインサイズ64Byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(without_controls(c.in), c.out) << c.in;
}

// A Pentium III (Katmai) from libcpuid's tests has no brand string: its name cell shows the vendor
// with family, model and stepping instead of nothing. The other cells lose their tabs and line feeds
// and nothing else.
TEST(SummaryDisplayTest, RecordedProcessorWithoutBrand) {
  RecordedMachine machine = RecordedMachine::load(std::string(LEAFSCOPE_TESTDATA) +
                                                  "/fixtures/libcpuid/intel/ia-32/p6/intel-pentium-iii-katmai.raw");
  CPU_SYS sys;
  capture_system(sys, machine);
  const SummaryList parts = summary_list(sys);
  ASSERT_EQ(parts.cells.at(0).at(0), "");
  const SummaryList shown = displayed_summary(sys, parts, eight_per_byte);
  EXPECT_EQ(shown.cells[0][0], "GenuineIntel Family 6,Model 7,Stepping 3");
  EXPECT_EQ(shown.cells[0][7], "Family 6,Model 7,Stepping 3");
  for (std::size_t r = 1; r < parts.cells[0].size(); ++r)
    EXPECT_EQ(shown.cells[0][r], without_controls(parts.cells[0][r])) << "row " << r;
}

TEST(SummaryDisplayTest, NoVendorNoName) {
  auto pkg = package(1, {0});
  pkg->set_table(CPU_PKG::Table::basic, {{1, 0, 0, 0}, {0x673, 0, 0, 0}});
  EXPECT_EQ(unbranded_name(*pkg), "");
}

// Columns as wide as their widest text plus the cell margins, never narrower than before and never
// past the maximum.
TEST(SummaryDisplayTest, ColumnWidthsFitTheirTexts) {
  std::vector<std::unique_ptr<CPU_PKG>> packages;
  packages.push_back(package(1, {0}, 0x000306A9, "Short"));
  packages.push_back(package(1, {1}, 0x000306A9, std::string(47, 'x')));
  CPU_SYS sys = system_of(std::move(packages));
  const SummaryList shown = displayed_summary(sys, summary_list(sys), eight_per_byte);
  std::vector<std::string> texts = shown.cells[0];
  std::size_t longest = 0;
  for (const std::string& t : texts) longest = std::max(longest, t.size());
  EXPECT_EQ(shown.columns[1].width, std::min(std::max(144, 8 * static_cast<int>(longest) + 16), kMaxSummaryColumnWidth));
  EXPECT_EQ(shown.columns[2].width, std::min(std::max(144, 8 * 47 + 16), kMaxSummaryColumnWidth));
  const SummaryList narrow = displayed_summary(sys, summary_list(sys), [](const std::string&) { return TextSize{1, 1}; });
  EXPECT_EQ(narrow.columns[0].width, 104);
  EXPECT_EQ(narrow.columns[1].width, 144);
  const SummaryList wide = displayed_summary(sys, summary_list(sys), [](const std::string&) { return TextSize{9999, 1}; });
  EXPECT_EQ(wide.columns[1].width, kMaxSummaryColumnWidth);
}

// A cell's whole text goes to a tooltip exactly where its column is narrower than the text and the
// cell's margins; empty cells and columns without a width have none.
TEST(SummaryDisplayTest, CutCellsAreTheOnesNarrowerThanTheirText) {
  SummaryList list;
  list.columns = {{"名称", 0}, {"ソケット0", 0}, {"ソケット1", 0}};
  list.labels = {"name", "cores"};
  list.cells = {{"0123456789", ""}, {"abc", "4"}};
  struct Case {
    std::vector<int> widths;
    std::vector<CutCell> cut;
  } const cases[] = {
      // At 8 pixels a byte and 16 of margins: "0123456789" needs 96, "name" and "cores" 48 and 56.
      {{56, 96, 96}, {}},
      {{55, 95, 96}, {{0, 1, "0123456789"}, {1, 0, "cores"}}},
      {{10, 10, 10}, {{0, 0, "name"}, {0, 1, "0123456789"}, {0, 2, "abc"}, {1, 0, "cores"}, {1, 2, "4"}}},
      {{10}, {{0, 0, "name"}, {1, 0, "cores"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cut_cells(list, c.widths, eight_per_byte), c.cut) << ::testing::PrintToString(c.widths);
  }
}

// The columns as displayed_summary sizes them cut only the texts wider than the maximum.
TEST(SummaryDisplayTest, FittedColumnsCutOnlyPastTheMaximum) {
  std::vector<std::unique_ptr<CPU_PKG>> packages;
  packages.push_back(package(1, {0}, 0x000306A9, std::string(47, 'x')));
  CPU_SYS sys = system_of(std::move(packages));
  auto cut_when_fitted = [&sys](const TextMeasure& measure) {
    const SummaryList shown = displayed_summary(sys, summary_list(sys), measure);
    std::vector<int> widths;
    for (const ListColumn& column : shown.columns) widths.push_back(column.width);
    return cut_cells(shown, widths, measure);
  };
  EXPECT_EQ(cut_when_fitted(eight_per_byte), std::vector<CutCell>{});
  // At 12 pixels a byte the 47-byte brand needs 580 pixels, past the maximum.
  const std::vector<CutCell> cut =
      cut_when_fitted([](const std::string& t) { return TextSize{12 * static_cast<int>(t.size()), 16}; });
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(cut[0], (CutCell{0, 1, std::string(47, 'x')}));
}

// The list laid out for its width: every text whole (each shown line with the cell's margins inside
// its column, the lines of a cell giving back the cell), continuation rows under an empty label, the
// columns filling the list where they fit, and otherwise no narrower than the least width and ending,
// scrolled to the end, on whole columns beside the labels.
TEST(SummaryDisplayTest, RowsKeepEveryTextWhole) {
  SummaryList shown;
  shown.columns = {{"名称", 0}, {"s0", 0}, {"s1", 0}, {"s2", 0}};
  shown.labels = {"name", "features"};
  shown.cells = {{"Short", "AAA BBB CCC DDD EEE FFF GGG HHH III JJJ KKK LLL"},
                 {"Brand of socket one", "x"},
                 {"Brand of socket two", "MMX SSE"}};
  // At 8 pixels a byte, 16 of margins: the labels' column needs 80, the sockets 400, 168 and 168.
  struct Case {
    int list_width;
    bool scrolls;
  } const cases[] = {{900, false}, {700, false}, {500, true}, {300, true}, {100, true}};
  for (const Case& c : cases) {
    const SummaryRows rows = summary_rows(shown, eight_per_byte, c.list_width);
    const std::vector<ListColumn>& columns = rows.list.columns;
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].width, 80);
    int total = 0;
    for (const ListColumn& column : columns) total += column.width;
    if (!c.scrolls) {
      EXPECT_EQ(total, c.list_width) << c.list_width;
    } else {
      EXPECT_GT(total, c.list_width) << c.list_width;
      for (std::size_t k = 1; k < columns.size(); ++k)
        EXPECT_GE(columns[k].width, std::min(kLeastSummaryColumnWidth, 168)) << c.list_width << " column " << k;
      // Some last columns fill the room beside the labels exactly, or one column is wider than it.
      int tail = 0;
      bool whole = false;
      for (std::size_t k = columns.size() - 1; k >= 1 && tail < c.list_width - 80; --k)
        whole = (tail += columns[k].width) == c.list_width - 80;
      EXPECT_TRUE(whole || columns.back().width > c.list_width - 80) << c.list_width;
    }
    ASSERT_EQ(rows.source.size(), rows.list.labels.size());
    for (std::size_t p = 0; p < shown.cells.size(); ++p) {
      std::vector<std::string> joined(shown.labels.size());
      for (std::size_t r = 0; r < rows.list.labels.size(); ++r) {
        const std::string& line = rows.list.cells[p][r];
        EXPECT_LE(8 * static_cast<int>(line.size()) + 16, columns[p + 1].width) << line;
        std::string& whole_cell = joined[rows.source[r]];
        if (!line.empty()) whole_cell += (whole_cell.empty() ? "" : " ") + line;
        EXPECT_EQ(rows.list.labels[r], r > 0 && rows.source[r] == rows.source[r - 1] ? "" : shown.labels[rows.source[r]]);
      }
      EXPECT_EQ(joined, shown.cells[p]) << c.list_width;
    }
  }
  EXPECT_EQ(summary_rows(shown, eight_per_byte, 900).list.labels.size(), 2u) << "no continuation rows when all fit";
}

TEST(SummaryDisplayTest, ClipboardTextIsTabSeparated) {
  SummaryList shown;
  shown.columns = {{"名称", 0}, {"ソケット0", 0}, {"ソケット1", 0}};
  shown.labels = {"名称", "コア数"};
  shown.cells = {{"CPU A", "4"}, {"CPU B", "8"}};
  EXPECT_EQ(summary_clipboard_text(shown), "名称\tソケット0\tソケット1\r\n名称\tCPU A\tCPU B\r\nコア数\t4\t8\r\n");
  EXPECT_EQ(summary_clipboard_text(shown, {1}), "名称\tソケット0\tソケット1\r\nコア数\t4\t8\r\n");
}

}  // namespace
