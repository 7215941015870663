// The walk over a package's recorded rows: the basic and extended tables, the sub-leaf tables and the
// general table merged in leaf order.
#include "capture/recorded_rows.h"

#include <algorithm>

namespace {

bool in_hypervisor_range(uint32_t leaf) { return leaf >= 0x40000000u && leaf < 0x50000000u; }

}  // namespace

void for_each_recorded_row(const CPU_PKG& pkg, const std::function<void(const RECORDED_ROW&)>& visit) {
  const LEAF_ROW* general = pkg.leaf_tbl;
  const LEAF_ROW* const general_end = pkg.leaf_tbl == nullptr ? nullptr : pkg.leaf_tbl + pkg.leaf_max;

  auto visit_general = [&](const LEAF_ROW& row) {
    // The hypervisor leaves are read once each; sub-leaf 0 there is no enumeration.
    const bool once = in_hypervisor_range(row.leaf) && row.sub == 0;
    visit({row.leaf, once ? std::nullopt : std::optional<uint32_t>(row.sub), row.r, RowTable::general});
  };
  // The general table's rows of leaves below `leaf`, which neither table holds.
  auto general_below = [&](uint32_t leaf) {
    for (; general != general_end && general->leaf < leaf; ++general) visit_general(*general);
  };
  // The general table's rows of `leaf` itself; false when it has none.
  auto general_of = [&](uint32_t leaf) {
    bool any = false;
    for (; general != general_end && general->leaf == leaf; ++general, any = true) visit_general(*general);
    return any;
  };
  auto table_rows = [&](uint32_t leaf, const REG32* rows, uint32_t count, RowTable table) {
    for (uint32_t j = 0; j < count; ++j) visit({leaf, j, rows[j], table});
  };

  for (uint32_t leaf = 0; leaf < pkg.cpuid_max; ++leaf) {
    general_below(leaf);
    switch (leaf) {
      case 2: table_rows(2, pkg.cpuid2_tbl, pkg.cpuid2_max, RowTable::leaf2); break;
      case 4: table_rows(4, pkg.cpuid4_tbl, pkg.cpuid4_max, RowTable::leaf4); break;
      case 7: table_rows(7, pkg.cpuid7_tbl, pkg.cpuid7_max, RowTable::leaf7); break;
      case 11: table_rows(11, pkg.cpuid11_tbl, pkg.cpuid11_max, RowTable::leaf11); break;
      case 13:
        visit({13, std::nullopt, pkg.cpuid_tbl[13], RowTable::basic});
        table_rows(13, pkg.cpuid13_tbl, pkg.cpuid13_max, RowTable::leaf13);
        break;
      default:
        if (general != general_end && general->leaf == leaf) break;
        visit({leaf, std::nullopt, pkg.cpuid_tbl[leaf], RowTable::basic});
    }
    general_of(leaf);
  }
  general_below(0x80000000u);
  for (uint32_t k = 0; k < pkg.cpuid80000000_max; ++k) {
    const uint32_t leaf = 0x80000000u + k;
    general_below(leaf);
    if (!general_of(leaf)) visit({leaf, std::nullopt, pkg.cpuid80000000_tbl[k], RowTable::extended});
  }
  general_below(0xFFFFFFFFu);
  general_of(0xFFFFFFFFu);
}

std::vector<LEAF_ROW> held_rows(const CPU_PKG& pkg) {
  std::vector<LEAF_ROW> rows;
  auto table = [&](uint32_t leaf, const REG32* regs, uint32_t count, bool by_sub) {
    for (uint32_t j = 0; regs != nullptr && j < count; ++j)
      rows.push_back(by_sub ? LEAF_ROW{leaf, j, regs[j]} : LEAF_ROW{leaf + j, 0, regs[j]});
  };
  // A sub-leaf table's row 0 is the basic row of its leaf: the first of equal keys is kept.
  table(2, pkg.cpuid2_tbl, pkg.cpuid2_max, true);
  table(4, pkg.cpuid4_tbl, pkg.cpuid4_max, true);
  table(7, pkg.cpuid7_tbl, pkg.cpuid7_max, true);
  table(11, pkg.cpuid11_tbl, pkg.cpuid11_max, true);
  table(13, pkg.cpuid13_tbl, pkg.cpuid13_max, true);
  table(0, pkg.cpuid_tbl, pkg.cpuid_max, false);
  table(0x80000000u, pkg.cpuid80000000_tbl, pkg.cpuid80000000_max, false);
  if (pkg.leaf_tbl != nullptr) rows.insert(rows.end(), pkg.leaf_tbl, pkg.leaf_tbl + pkg.leaf_max);
  const auto key = [](const LEAF_ROW& r) { return std::pair{r.leaf, r.sub}; };
  std::stable_sort(rows.begin(), rows.end(), [&](const LEAF_ROW& a, const LEAF_ROW& b) { return key(a) < key(b); });
  rows.erase(std::unique(rows.begin(), rows.end(), [&](const LEAF_ROW& a, const LEAF_ROW& b) { return key(a) == key(b); }),
             rows.end());
  return rows;
}
