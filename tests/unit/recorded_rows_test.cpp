// The walk over a package's recorded rows: every table in leaf order, each row once.
#include "capture/recorded_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "capture/cpu_sys.h"
#include "base/text_format.h"
#include "report/register_dump.h"

namespace {

// "leaf/sub table" for each visited row, "leaf table" for a row without a sub-leaf.
std::vector<std::string> walk(const CPU_PKG& pkg) {
  static const char* const kTables[] = {"basic", "leaf2", "leaf4", "leaf7", "leaf11", "leaf13", "general", "extended"};
  std::vector<std::string> seen;
  for_each_recorded_row(pkg, [&seen](const RECORDED_ROW& row) {
    std::string s = strf("%x", row.leaf);
    if (row.sub) s += strf("/%x", *row.sub);
    seen.push_back(s + " " + kTables[static_cast<int>(row.table)] + strf(" %x", row.regs.eax));
  });
  return seen;
}

// Highest basic leaf 0Fh with the sub-leaf tables of leaves 2, 4 and 0Dh, general rows of leaves 0Dh
// and 0Fh, the hypervisor range, extended leaves up to 80000002h with general rows of 80000001h, and a
// general row past every table. Each row's EAX tells where it was read from.
TEST(RecordedRows, EveryTableInLeafOrder) {
  CPU_PKG p;
  std::vector<REG32> basic(0x10);
  for (uint32_t n = 0; n < basic.size(); ++n) basic[n] = {0xB00 + n, 0, 0, 0};
  p.set_table(CPU_PKG::Table::basic, basic);
  p.set_table(CPU_PKG::Table::leaf2, {{0x20, 0, 0, 0}, {0x21, 0, 0, 0}});
  p.set_table(CPU_PKG::Table::leaf4, {{0x40, 0, 0, 0}});
  p.set_table(CPU_PKG::Table::leaf13, {{0xD0, 0, 0, 0}, {0xD1, 0, 0, 0}});
  p.set_table(CPU_PKG::Table::extended, {{0xE0, 0, 0, 0}, {0xE1, 0, 0, 0}, {0xE2, 0, 0, 0}});
  // Given out of order: the table sorts them by leaf and sub-leaf.
  p.set_leaf_rows({{0xC0000000, 0, {0xC0, 0, 0, 0}},
                   {0x40000001, 0, {0x41, 0, 0, 0}},
                   {0x0F, 1, {0xF1, 0, 0, 0}},
                   {0x0F, 0, {0xF0, 0, 0, 0}},
                   {13, 5, {0xD5, 0, 0, 0}},
                   {0x40000000, 0, {0x40, 0, 0, 0}},
                   {0x80000001, 0, {0x810, 0, 0, 0}},
                   {0x80000001, 1, {0x811, 0, 0, 0}}});
  EXPECT_EQ(walk(p), (std::vector<std::string>{
                         "0 basic b00",        "1 basic b01",          "2/0 leaf2 20",          "2/1 leaf2 21",
                         "3 basic b03",        "4/0 leaf4 40",         "5 basic b05",           "6 basic b06",
                         "8 basic b08",        "9 basic b09",          "a basic b0a",           "c basic b0c",
                         "d basic b0d",        "d/0 leaf13 d0",        "d/1 leaf13 d1",         "d/5 general d5",
                         "e basic b0e",        "f/0 general f0",       "f/1 general f1",        "40000000 general 40",
                         "40000001 general 41", "80000000 extended e0", "80000001/0 general 810", "80000001/1 general 811",
                         "80000002 extended e2", "c0000000/0 general c0"}))
      << "leaves 7 and 0Bh have empty tables and so no rows";
}

// One lookup answers every reader: each case a (leaf, sub-leaf) of one record whose tables disagree
// where a fault would show (EAX tells which row answered; none where nothing was recorded).
TEST(RecordedRows, TheLookupAnswersFromTheRowThatHoldsTheSubLeaf) {
  CPU_PKG p;
  std::vector<REG32> basic(0x11);
  for (uint32_t n = 0; n < basic.size(); ++n) basic[n] = {0xB00 + n, 0, 0, 0};
  p.set_table(CPU_PKG::Table::basic, basic);
  p.set_table(CPU_PKG::Table::leaf2, {{0x20, 0, 0, 0}, {0x21, 0, 0, 0}});
  p.set_table(CPU_PKG::Table::leaf13, {{0xD0, 0, 0, 0}, {0xD1, 0, 0, 0}});
  p.set_table(CPU_PKG::Table::extended, {{0xE0, 0, 0, 0}, {0xE1, 0, 0, 0}});
  p.set_leaf_rows({{13, 5, {0xD5, 0, 0, 0}}, {0x0F, 1, {0xF1, 0, 0, 0}}, {0x10, 0, {0x100, 0, 0, 0}},
                   {0x40000000, 0, {0x40, 0, 0, 0}}});
  struct Case {
    uint32_t leaf, sub;
    std::optional<uint32_t> eax;
    const char* what;
  } const cases[] = {
      {1, 0, 0xB01, "a leaf read once"},
      {1, 3, 0xB01, "answers the same for every sub-leaf"},
      {2, 1, 0xB02, "leaf 2's executions are no sub-leaves"},
      {4, 0, std::nullopt, "an empty leaf 4 table kept no cache"},
      {7, 0, 0xB07, "leaf 7's sub-leaf 0 from the basic row where its table is empty"},
      {7, 1, std::nullopt, "but no further sub-leaf"},
      {13, 1, 0xD1, "leaf 0Dh's table"},
      {13, 2, std::nullopt, "a component between the table and the general rows"},
      {13, 5, 0xD5, "a later component in the general table"},
      {0x0F, 1, 0xF1, "a general-table leaf"},
      {0x0F, 0, 0xB0F, "its sub-leaf 0 from the basic row where the general table lacks it"},
      {0x0F, 2, std::nullopt, "an unrecorded sub-leaf of it"},
      {0x10, 0, 0x100, "a general row before the basic row"},
      {0x11, 0, std::nullopt, "past the basic table"},
      {0x40000000, 0, 0x40, "the hypervisor range"},
      {0x80000001, 0, 0xE1, "an extended leaf"},
      {0x80000002, 0, std::nullopt, "past the extended table"},
  };
  for (const Case& c : cases) {
    const std::optional<REG32> r = recorded_answer(p, c.leaf, c.sub);
    EXPECT_EQ(r ? std::optional<uint32_t>(r->eax) : std::nullopt, c.eax) << c.what;
    EXPECT_EQ(answer(p, c.leaf, c.sub).eax, c.eax.value_or(0)) << c.what;
  }
  // The rows the decoders read are the lookup's answers, each (leaf, sub-leaf) once.
  const std::vector<LEAF_ROW> rows = recorded_rows(p);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(recorded_answer(p, rows[i].leaf, rows[i].sub), rows[i].r) << strf("%x/%x", rows[i].leaf, rows[i].sub);
    if (i > 0) {
      EXPECT_TRUE(rows[i - 1].leaf < rows[i].leaf || rows[i - 1].sub < rows[i].sub);
    }
  }
  EXPECT_EQ(recorded_rows(p, 13).size(), 3u);
  EXPECT_EQ(leaf2_results(p).size(), 2u);
}

TEST(RecordedRows, NothingRecordedNothingVisited) {
  CPU_PKG p;
  EXPECT_TRUE(walk(p).empty());
  EXPECT_TRUE(recorded_rows(p).empty());
  EXPECT_FALSE(recorded_answer(p, 0));
}

// The dump prints general-table rows as it prints leaf 4's, the hypervisor leaves as single rows
// between the basic and the extended leaves, and leaf 0Dh by its basic row alone.
TEST(RecordedRows, RegisterDumpLines) {
  CPU_SYS sys;
  auto p = std::make_unique<CPU_PKG>();
  std::vector<REG32> basic(0x10);
  basic[0] = {0x0F, 0, 0, 0};
  p->set_table(CPU_PKG::Table::basic, basic);
  p->set_table(CPU_PKG::Table::leaf13, {{7, 0, 0, 0}});
  p->set_table(CPU_PKG::Table::extended, {{0x80000000, 0, 0, 0}});
  p->set_leaf_rows({{0x0F, 0, {0, 0, 0, 2}}, {0x0F, 1, {0, 0x14, 0, 7}}, {13, 9, {8, 0x980, 0, 0}},
                    {0x40000000, 0, {0x40000001, 0x4B4D564B, 0x564B4D56, 0x4D}}});
  p->set_threads({0}, {0});
  p->set_ids({0}, {0});
  sys.pkg.push_back(std::move(p));
  sys.pkgMax = 1;
  std::string out;
  print_dump(sys, out);
  const std::string expected =
      "\t0x0000000d\t\t- 0x00000000 , 0x00000000 , 0x00000000 ,0x00000000 \n"
      "\t0x0000000e\t\t- 0x00000000 , 0x00000000 , 0x00000000 ,0x00000000 \n"
      "\t0x0000000f 0x00000000\t- 0x00000000 , 0x00000000 , 0x00000000 ,0x00000002 \n"
      "\t0x0000000f 0x00000001\t- 0x00000000 , 0x00000014 , 0x00000000 ,0x00000007 \n"
      "\t0x40000000\t\t- 0x40000001 , 0x4b4d564b , 0x564b4d56 ,0x0000004d \n"
      "\t0x80000000\t\t- 0x80000000 , 0x00000000 , 0x00000000 ,0x00000000 \n"
      "    APIC";
  EXPECT_NE(out.find(expected), std::string::npos) << out;
}

}  // namespace
