/*
 * Checks the table that summary_list builds from a captured system: one label column, then one
 * column of eleven text cells for each package. Most tests build packages by hand, change the
 * tables or cache rows that matter, hand ownership to system_of and compare the finished strings.
 * The last test instead loads a recorded machine and runs capture_system first, so it also covers
 * the path from raw registers to cells. No state is shared between tests.
 */
#include "ui/summary_list.h"

#include <gtest/gtest.h>

#include "recording/recorded_machine.h"
#include "ui_records.h"

using namespace ui_test;

namespace {

// Positions within one package's cell vector, in the order of the labels. They must follow any
// change of the row order, since the tests index and slice by them; the eleventh row has no
// enumerator here.
enum Row { kBrand, kCores, kThreads, kL1i, kL1d, kL2, kL3, kSignature, kDisplay, kFeatures };

// One package gives two columns and two packages give three: a socket adds a column of width 144
// and leaves the label column at 104. The labels and each package's cells must agree on eleven
// rows.
TEST(SummaryListTest, ColumnsAndLabels) {
  // Filled by push_back because unique_ptr cannot be copied out of an initializer list.
  std::vector<std::unique_ptr<CPU_PKG>> two;
  two.push_back(package(1, {0}));
  two.push_back(package(1, {1}));
  const SummaryList one_socket = summary_list(system_of(package(1, {0})));
  const SummaryList two_sockets = summary_list(system_of(std::move(two)));
  EXPECT_EQ(one_socket.columns, (std::vector<ListColumn>{{"名称", 104}, {"ソケット0", 144}}));
  EXPECT_EQ(two_sockets.columns,
            (std::vector<ListColumn>{{"名称", 104}, {"ソケット0", 144}, {"ソケット1", 144}}));
  EXPECT_EQ(two_sockets.labels,
            (std::vector<std::string>{"名称", "コア数", "スレッド数", "L1命令キャッシュ", "L1データキャッシュ",
                                      "L2キャッシュ", "L3キャッシュ", "CPUID", "Extended CPUID", "拡張", "識別"}));
  ASSERT_EQ(two_sockets.cells.size(), 2u);
  EXPECT_EQ(two_sockets.cells[1].size(), 11u);
}

// Four cores, two threads each; caches as leaf 4 reports them on an Ivy Bridge.
TEST(SummaryListTest, AllElevenCellsOfOnePackage) {
  // The instance counts in the expected cells follow from threads and sharers: 8 threads with 2
  // sharers give 4 L1 and L2 caches, and 8 with 8 sharers give a single L3. The brand has spaces
  // at both ends to show that only the leading ones are dropped.
  auto pkg = package(4, numbers(0, 8), 0x000306A9, "  Intel(R) Core(TM) i7-3770 CPU @ 3.40GHz  ");
  set_cache(*pkg, {cache_row(1, 1, 8, 32, 64, 2), cache_row(2, 1, 8, 32, 64, 2), cache_row(3, 2, 8, 256, 64, 2),
                   cache_row(3, 3, 16, 8192, 64, 8)});
  const SummaryList list = summary_list(system_of(std::move(pkg)));
  EXPECT_EQ(list.cells.at(0), (std::vector<std::string>{
                                  "Intel(R) Core(TM) i7-3770 CPU @ 3.40GHz  ",
                                  "4",
                                  "8",
                                  "32kByte * 4個 8way ラインサイズ64Byte",
                                  "32kByte * 4個 8way ラインサイズ64Byte",
                                  "256kByte * 4個 8way ラインサイズ64Byte",
                                  "8192kByte * 1個 16way ラインサイズ64Byte",
                                  "\t\tFamily 6,Model a,Stepping 9\n",
                                  "\t\tExt Family 06,Ext Model 3a\n",
                                  "",  // no leaf of this package sets a feature bit
                                  "Ivy Bridge / Ivy Bridge / なし",
                              }));
}

// One cache table and the four cells it must give. The expected cells stand in display order (L1
// instruction, L1 data, L2, L3), whatever the order of the rows.
struct CacheCase {
  const char* what;
  uint32_t cores, threads;
  std::vector<CACHE_INFO> rows;
  uint32_t rows_in_use;  // cacheMax
  std::vector<std::string> expected;  // rows 3 to 6
};

// A row reaches a cell only when both level and type fit: type 1 is data, 2 instruction, 3 unified
// and 4 trace, the last sharing the instruction cell. With no fitting row the cell stays empty,
// and a sharer count of 0 drops the instance count from the text.
TEST(SummaryListTest, CacheCells) {
  const CacheCase cases[] = {
      {"empty table", 2, 4, {}, 0, {"", "", "", ""}},
      {"trace cache instead of an instruction cache", 1, 2,
       {cache_row(1, 1, 8, 16, 64, 2), cache_row(4, 1, 8, 12, 1, 2, 0x70), cache_row(3, 2, 8, 2048, 64, 2)}, 3,
       {"Trace Cache 12kμOPs 8way * 1個", "16kByte * 1個 8way ラインサイズ64Byte",
        "2048kByte * 1個 8way ラインサイズ64Byte", ""}},
      {"whichever of trace and instruction comes first", 2, 2,
       {cache_row(2, 1, 4, 32, 64, 1), cache_row(4, 1, 8, 12, 1, 1, 0x70)}, 2,
       {"32kByte * 2個 4way ラインサイズ64Byte", "", "", ""}},
      {"rows from leaf 2 alone have no instance count", 2, 4,
       {cache_row(1, 1, 8, 32, 64, 0, 0x2C), cache_row(2, 1, 8, 32, 64, 0, 0x30), cache_row(3, 2, 8, 1024, 64, 0, 0x7C),
        cache_row(3, 3, 16, 4096, 64, 0, 0x49)}, 4,
       {"32kByte 8way ラインサイズ64Byte", "32kByte 8way ラインサイズ64Byte", "1024kByte 8way ラインサイズ64Byte",
        "4096kByte 16way ラインサイズ64Byte"}},
      {"descriptor 40h and caches that are not unified at levels 2 and 3", 1, 1,
       {cache_row(0, 0, 0, 0, 0, 0, 0x40), cache_row(1, 2, 8, 256, 64, 1), cache_row(2, 3, 8, 512, 64, 1)}, 3,
       {"", "", "", ""}},
      {"the first of two rows of one kind", 4, 4,
       {cache_row(1, 1, 8, 32, 64, 1), cache_row(1, 1, 4, 16, 32, 4)}, 2,
       {"", "32kByte * 4個 8way ラインサイズ64Byte", "", ""}},
      {"ways that the registers do not give are shown as unknown", 1, 1,
       {cache_row(3, 2, 0, 512, 64, 0), cache_row(3, 3, 0, 16384, 64, 1)}, 2,
       {"", "", "512kByte ?way ラインサイズ64Byte", "16384kByte * 1個 ?way ラインサイズ64Byte"}},
      {"rows past cacheMax are not in use", 1, 1, {cache_row(1, 1, 8, 32, 64, 1)}, 0, {"", "", "", ""}},
  };
  for (const CacheCase& c : cases) {
    auto pkg = package(c.cores, numbers(0, static_cast<int>(c.threads)));
    set_cache(*pkg, c.rows);
    // Set after set_cache so that the case's own count stands: the last case stores one row but
    // declares none in use.
    pkg->cacheMax = c.rows_in_use;
    const SummaryList list = summary_list(system_of(std::move(pkg)));
    // The end of the range is exclusive, hence kL3 + 1 to include the L3 cell.
    const std::vector<std::string> cells(list.cells.at(0).begin() + kL1i, list.cells.at(0).begin() + kL3 + 1);
    EXPECT_EQ(cells, c.expected) << c.what;
  }
}

// Family is bits 11 to 8, model bits 7 to 4 and stepping bits 3 to 0. The second text adds the
// extended family only when the family is 0Fh, so 0FFF0FFFh gives f + ff = 10e; the extended model
// goes in front of the model digit, so 000306A9h gives 3a. The tabs and the newline belong to the
// cell.
TEST(SummaryListTest, SignatureCells) {
  struct Case {
    uint32_t eax;
    const char* family_model;
    const char* display;
  } const cases[] = {
      {0x000306A9, "\t\tFamily 6,Model a,Stepping 9\n", "\t\tExt Family 06,Ext Model 3a\n"},
      {0x00100F22, "\t\tFamily f,Model 2,Stepping 2\n", "\t\tExt Family 10,Ext Model 02\n"},
      {0x00000F29, "\t\tFamily f,Model 2,Stepping 9\n", "\t\tExt Family 0f,Ext Model 02\n"},
      // Extended model bits count only for families 6 and 0Fh.
      {0x000F0543, "\t\tFamily 5,Model 4,Stepping 3\n", "\t\tExt Family 05,Ext Model 04\n"},
      {0x0FFF0FFF, "\t\tFamily f,Model f,Stepping f\n", "\t\tExt Family 10e,Ext Model ff\n"},
  };
  for (const Case& c : cases) {
    const SummaryList list = summary_list(system_of(package(1, {0}, c.eax)));
    EXPECT_EQ(list.cells.at(0)[kSignature], c.family_model) << std::hex << c.eax;
    EXPECT_EQ(list.cells.at(0)[kDisplay], c.display) << std::hex << c.eax;
  }
}

// A processor whose highest basic leaf is 0 has no leaf 1 to read the signature from.
TEST(SummaryListTest, NoLeafOneLeavesSignatureCellsEmpty) {
  auto pkg = package(1, {0});
  // Replaces the basic table with leaf 0 alone, whose first register, the highest leaf, is 0. The
  // cells must be empty here, whereas the summary file's data line prints zeros in the same
  // situation.
  pkg->set_table(CPU_PKG::Table::basic, {{0, 0x756e6547, 0x6c65746e, 0x49656e69}});
  const SummaryList list = summary_list(system_of(std::move(pkg)));
  EXPECT_EQ(list.cells.at(0)[kSignature], "");
  EXPECT_EQ(list.cells.at(0)[kDisplay], "");
}

TEST(SummaryListTest, BrandCell) {
  struct Case {
    std::string name;  // up to 48 bytes
    std::string expected;
  } const cases[] = {
      {"       Intel(R) Pentium(R) 4 CPU 2.40GHz", "Intel(R) Pentium(R) 4 CPU 2.40GHz"},
      {"AMD Athlon   ", "AMD Athlon   "},
      {std::string(48, ' '), ""},
      {"", ""},
      // 48 bytes and no terminator: the cell ends with the record.
      {std::string(40, ' ') + "12345678", "12345678"},
      {std::string(48, 'x'), std::string(48, 'x')},
  };
  // Leading spaces go and trailing ones stay, so a name of 48 spaces ends up empty. The quotes in
  // the failure message make such spaces visible.
  for (const Case& c : cases) {
    const SummaryList list = summary_list(system_of(package(1, {0}, 0x000306A9, c.name)));
    EXPECT_EQ(list.cells.at(0)[kBrand], c.expected) << '"' << c.name << '"';
  }
}

// Recorded on a two-socket Xeon X5550 (hwloc's x86 tests): 4 cores and 8 threads per socket,
// 32 kB L1 caches and 256 kB L2 per core, 8 MB L3 per socket, signature 000106A5h.
TEST(SummaryListTest, RecordedTwoSocketXeon) {
  RecordedMachine machine = RecordedMachine::load(kNehalem);
  CPU_SYS sys;
  capture_system(sys, machine);
  const SummaryList list = summary_list(sys);
  ASSERT_EQ(list.cells.size(), 2u);
  // Both sockets must give the same cells, which shows that counts are taken per package: 8
  // threads with 2 sharers make 4 L1 caches, not the 8 of the whole machine.
  for (const std::vector<std::string>& cells : list.cells) {
    // Stops before the features cell, which is compared on its own below.
    const std::vector<std::string> first_nine(cells.begin(), cells.begin() + kFeatures);
    EXPECT_EQ(first_nine, (std::vector<std::string>{
                              "Intel(R) Xeon(R) CPU           X5550  @ 2.67GHz",
                              "4",
                              "8",
                              "32kByte * 4個 4way ラインサイズ64Byte",
                              "32kByte * 4個 8way ラインサイズ64Byte",
                              "256kByte * 4個 8way ラインサイズ64Byte",
                              "8192kByte * 1個 16way ラインサイズ64Byte",
                              "\t\tFamily 6,Model a,Stepping 5\n",
                              "\t\tExt Family 06,Ext Model 1a\n",
                          }));
    // Leaf 1 ECX 009CE3BDh / EDX BFEBFBFFh, leaf 6 EAX bit 1, leaf 80000001h EDX bits 20 and 29.
    EXPECT_EQ(cells[kFeatures], "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 EM64T Turbo Boost VT-X NX/XD-bit ");
  }
}

}  // namespace
