// A package's recorded answers: the lookup of one (leaf, sub-leaf), and the one walk over the basic and
// extended tables, the sub-leaf tables and the general table merged in leaf order.
#include "capture/recorded_rows.h"

#include <algorithm>
#include <tuple>

namespace {

bool in_hypervisor_range(uint32_t leaf) { return leaf >= 0x40000000u && leaf < 0x50000000u; }

// The sub-leaf table that keeps `leaf`, if any: leaves 4, 7, 0Bh and 0Dh of the basic range.
std::span<const REG32> sub_leaf_table(const CPU_PKG& pkg, uint32_t leaf) {
  auto rows = [](const REG32* table, uint32_t count) {
    return table == nullptr ? std::span<const REG32>() : std::span<const REG32>(table, count);
  };
  switch (leaf) {
    case 4: return rows(pkg.cpuid4_tbl, pkg.cpuid4_max);
    case 7: return rows(pkg.cpuid7_tbl, pkg.cpuid7_max);
    case 11: return rows(pkg.cpuid11_tbl, pkg.cpuid11_max);
    case 13: return rows(pkg.cpuid13_tbl, pkg.cpuid13_max);
    default: return {};
  }
}

bool kept_by_table(uint32_t leaf) { return leaf == 4 || leaf == 7 || leaf == 11 || leaf == 13; }

// The row of a leaf read once: its basic or extended row; null outside both tables.
const REG32* leaf_row(const CPU_PKG& pkg, uint32_t leaf) {
  if (leaf >= 0x80000000u) {
    const uint32_t k = leaf - 0x80000000u;
    return pkg.cpuid80000000_tbl != nullptr && k < pkg.cpuid80000000_max ? &pkg.cpuid80000000_tbl[k] : nullptr;
  }
  return pkg.cpuid_tbl != nullptr && leaf < pkg.cpuid_max ? &pkg.cpuid_tbl[leaf] : nullptr;
}

// The walk of every stored row in leaf order; `listed` is false on the basic and extended rows that
// other rows of their leaf stand for, which the raw lists leave out.
void walk(const CPU_PKG& pkg, const std::function<void(const RECORDED_ROW&, bool listed)>& visit) {
  const LEAF_ROW* general = pkg.leaf_tbl;
  const LEAF_ROW* const general_end = pkg.leaf_tbl == nullptr ? nullptr : pkg.leaf_tbl + pkg.leaf_max;

  auto visit_general = [&](const LEAF_ROW& row) {
    // The hypervisor leaves are read once each; sub-leaf 0 there is no enumeration.
    const bool once = in_hypervisor_range(row.leaf) && row.sub == 0;
    visit({row.leaf, once ? std::nullopt : std::optional<uint32_t>(row.sub), row.r, RowTable::general}, true);
  };
  // The general table's rows of leaves below `leaf`, which neither table holds.
  auto general_below = [&](uint32_t leaf) {
    for (; general != general_end && general->leaf < leaf; ++general) visit_general(*general);
  };
  auto general_of = [&](uint32_t leaf) {
    for (; general != general_end && general->leaf == leaf; ++general) visit_general(*general);
  };
  auto has_general = [&](uint32_t leaf) { return general != general_end && general->leaf == leaf; };
  auto table_rows = [&](uint32_t leaf, const REG32* rows, uint32_t count, RowTable table) {
    for (uint32_t j = 0; rows != nullptr && j < count; ++j) visit({leaf, j, rows[j], table}, true);
  };

  for (uint32_t leaf = 0; pkg.cpuid_tbl != nullptr && leaf < pkg.cpuid_max; ++leaf) {
    general_below(leaf);
    const RECORDED_ROW basic{leaf, std::nullopt, pkg.cpuid_tbl[leaf], RowTable::basic};
    switch (leaf) {
      case 2:
        visit(basic, false);
        table_rows(2, pkg.cpuid2_tbl, pkg.cpuid2_max, RowTable::leaf2);
        break;
      case 4:
      case 7:
      case 11: {
        visit(basic, false);
        const std::span<const REG32> rows = sub_leaf_table(pkg, leaf);
        const RowTable table = leaf == 4 ? RowTable::leaf4 : leaf == 7 ? RowTable::leaf7 : RowTable::leaf11;
        table_rows(leaf, rows.data(), static_cast<uint32_t>(rows.size()), table);
        break;
      }
      case 13:
        visit(basic, true);
        table_rows(13, pkg.cpuid13_tbl, pkg.cpuid13_max, RowTable::leaf13);
        break;
      default:
        visit(basic, !has_general(leaf));
    }
    general_of(leaf);
  }
  general_below(0x80000000u);
  for (uint32_t k = 0; pkg.cpuid80000000_tbl != nullptr && k < pkg.cpuid80000000_max; ++k) {
    const uint32_t leaf = 0x80000000u + k;
    general_below(leaf);
    visit({leaf, std::nullopt, pkg.cpuid80000000_tbl[k], RowTable::extended}, !has_general(leaf));
    general_of(leaf);
  }
  general_below(0xFFFFFFFFu);
  general_of(0xFFFFFFFFu);
}

}  // namespace

std::optional<REG32> recorded_answer(const CPU_PKG& pkg, uint32_t leaf, uint32_t sub) {
  const std::span<const REG32> table = leaf < pkg.cpuid_max ? sub_leaf_table(pkg, leaf) : std::span<const REG32>();
  if (sub < table.size()) return table[sub];
  if (const REG32* row = pkg.find_leaf_row(leaf, sub)) return *row;
  const bool by_sub_leaf = kept_by_table(leaf) || !pkg.leaf_rows(leaf).empty();
  if (by_sub_leaf && (sub != 0 || !table.empty() || leaf == 4 || leaf == 11)) return std::nullopt;
  const REG32* row = leaf_row(pkg, leaf);
  return row != nullptr ? std::optional<REG32>(*row) : std::nullopt;
}

REG32 answer(const CPU_PKG& pkg, uint32_t leaf, uint32_t sub) { return recorded_answer(pkg, leaf, sub).value_or(REG32{}); }

REG32 thread_answer(const CPU_PKG& pkg, uint32_t thread, uint32_t leaf, std::optional<uint32_t> sub) {
  REG32 out{};
  if (sub) pkg.cpuidex_get(thread, out, leaf, *sub);
  else pkg.cpuid_get(thread, out, leaf);
  return out;
}

std::span<const REG32> leaf2_results(const CPU_PKG& pkg) {
  return pkg.cpuid2_tbl == nullptr ? std::span<const REG32>() : std::span<const REG32>(pkg.cpuid2_tbl, pkg.cpuid2_max);
}

void for_each_recorded_row(const CPU_PKG& pkg, const std::function<void(const RECORDED_ROW&)>& visit) {
  walk(pkg, [&](const RECORDED_ROW& row, bool listed) {
    if (listed) visit(row);
  });
}

std::vector<LEAF_ROW> held_rows(const CPU_PKG& pkg) {
  // Where two tables hold one (leaf, sub-leaf), a sub-leaf table's row stands before the basic or
  // extended row it repeats, and that before a general row.
  struct HELD {
    LEAF_ROW row;
    int rank;
  };
  std::vector<HELD> held;
  walk(pkg, [&](const RECORDED_ROW& row, bool) {
    const int rank = row.table == RowTable::general ? 2 : row.table == RowTable::basic || row.table == RowTable::extended ? 1 : 0;
    held.push_back({{row.leaf, row.sub.value_or(0), row.regs}, rank});
  });
  const auto key = [](const HELD& h) { return std::tuple{h.row.leaf, h.row.sub, h.rank}; };
  std::stable_sort(held.begin(), held.end(), [&](const HELD& a, const HELD& b) { return key(a) < key(b); });
  std::vector<LEAF_ROW> rows;
  for (const HELD& h : held)
    if (rows.empty() || rows.back().leaf != h.row.leaf || rows.back().sub != h.row.sub) rows.push_back(h.row);
  return rows;
}

std::vector<LEAF_ROW> recorded_rows(const CPU_PKG& pkg) {
  // Each held row names a (leaf, sub-leaf) the package answers, but leaf 2's later executions, which
  // are no sub-leaves; the answer is the lookup's, so that both read one row where two tables hold it.
  std::vector<LEAF_ROW> rows;
  for (const LEAF_ROW& row : held_rows(pkg)) {
    if (row.leaf == 2 && row.sub != 0) continue;
    if (const std::optional<REG32> r = recorded_answer(pkg, row.leaf, row.sub)) rows.push_back({row.leaf, row.sub, *r});
  }
  return rows;
}

std::vector<LEAF_ROW> recorded_rows(const CPU_PKG& pkg, uint32_t leaf) {
  std::vector<LEAF_ROW> rows = recorded_rows(pkg);
  std::erase_if(rows, [leaf](const LEAF_ROW& row) { return row.leaf != leaf; });
  return rows;
}
