// A package record's own storage: the tables, threads, ids and kinds that capture or a test gives it,
// each kept here and pointed at by the field that emulation headers assign to.
#include <algorithm>
#include <cstring>

#include "capture/cpu_pkg.h"
#include "capture/vendor_rules.h"

void CPU_PKG::set_table(Table table, std::vector<REG32> rows) {
  auto& store = tables_[static_cast<int>(table)];
  store = std::move(rows);
  REG32* data = store.empty() ? nullptr : store.data();
  const auto count = static_cast<uint32_t>(store.size());
  switch (table) {
    case Table::basic:
      cpuid_tbl = data;
      cpuid_max = count;
      // Every reader asks for the vendor's row: it is chosen once, here, from leaf 0.
      vendor_leaf0_ = data != nullptr ? data[0] : REG32{};
      vendor_rules_ = data != nullptr ? &vendor_rules(data[0]) : nullptr;
      break;
    case Table::extended: cpuid80000000_tbl = data; cpuid80000000_max = count; break;
    case Table::leaf2: cpuid2_tbl = data; cpuid2_max = count; break;
    case Table::leaf4: cpuid4_tbl = data; cpuid4_max = count; break;
    case Table::leaf7: cpuid7_tbl = data; cpuid7_max = count; break;
    case Table::leaf11: cpuid11_tbl = data; cpuid11_max = count; break;
    case Table::leaf13: cpuid13_tbl = data; cpuid13_max = count; break;
  }
}

void CPU_PKG::set_threads(std::vector<int> threads, std::vector<int> cores) {
  threads_ = std::move(threads);
  cores_ = std::move(cores);
  threadMax = static_cast<uint32_t>(threads_.size());
  threadvec = threads_.data();
  corevec = cores_.data();
}

void CPU_PKG::set_ids(std::vector<DWORD> apic_ids, std::vector<DWORD> x2apic_ids) {
  apic_ = std::move(apic_ids);
  x2apic_ = std::move(x2apic_ids);
  apic = apic_.data();
  x2apic = x2apic_.data();
}

void CPU_PKG::set_leaf_rows(std::vector<LEAF_ROW> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const LEAF_ROW& a, const LEAF_ROW& b) {
    return a.leaf != b.leaf ? a.leaf < b.leaf : a.sub < b.sub;
  });
  leaf_rows_ = std::move(rows);
  leaf_tbl = leaf_rows_.empty() ? nullptr : leaf_rows_.data();
  leaf_max = static_cast<uint32_t>(leaf_rows_.size());
}

const VENDOR_RULES* CPU_PKG::stored_vendor_rules() const {
  const std::vector<REG32>& basic = tables_[static_cast<int>(Table::basic)];
  if (vendor_rules_ == nullptr || cpuid_tbl != basic.data() || cpuid_max == 0) return nullptr;
  return cpuid_tbl[0] == vendor_leaf0_ ? vendor_rules_ : nullptr;
}

CPU_PKG::LeafRows CPU_PKG::leaf_rows(uint32_t leaf) const {
  if (leaf_tbl == nullptr) return {nullptr, nullptr};
  const LEAF_ROW* end = leaf_tbl + leaf_max;
  const LEAF_ROW* first =
      std::lower_bound(static_cast<const LEAF_ROW*>(leaf_tbl), end, leaf, [](const LEAF_ROW& r, uint32_t l) { return r.leaf < l; });
  const LEAF_ROW* last = first;
  while (last != end && last->leaf == leaf) ++last;
  return {first, last};
}

const REG32* CPU_PKG::find_leaf_row(uint32_t leaf, uint32_t sub) const {
  for (const LEAF_ROW& row : leaf_rows(leaf))
    if (row.sub == sub) return &row.r;
  return nullptr;
}

void CPU_PKG::set_name_from_extended() {
  std::memset(name, 0, sizeof name);
  if (cpuid80000000_max < 5) {
    cpunameA = nullptr;
    return;
  }
  cpunameA = reinterpret_cast<char*>(&cpuid80000000_tbl[2]);
  std::memcpy(name, cpunameA, sizeof name);
}

void CPU_PKG::copy_tables(const CPU_PKG& from) {
  auto rows = [](const REG32* table, uint32_t count) {
    return table == nullptr ? std::vector<REG32>() : std::vector<REG32>(table, table + count);
  };
  set_table(Table::basic, rows(from.cpuid_tbl, from.cpuid_max));
  set_table(Table::extended, rows(from.cpuid80000000_tbl, from.cpuid80000000_max));
  set_table(Table::leaf2, rows(from.cpuid2_tbl, from.cpuid2_max));
  set_table(Table::leaf4, rows(from.cpuid4_tbl, from.cpuid4_max));
  set_table(Table::leaf7, rows(from.cpuid7_tbl, from.cpuid7_max));
  set_table(Table::leaf11, rows(from.cpuid11_tbl, from.cpuid11_max));
  set_table(Table::leaf13, rows(from.cpuid13_tbl, from.cpuid13_max));
  set_leaf_rows(from.leaf_tbl == nullptr ? std::vector<LEAF_ROW>()
                                         : std::vector<LEAF_ROW>(from.leaf_tbl, from.leaf_tbl + from.leaf_max));
  set_name_from_extended();
}

void CPU_PKG::set_kinds(std::vector<CPU_PKG*> records, std::vector<uint32_t> kind_of_thread) {
  kinds.clear();
  kindvec.clear();
  kind_thread.clear();
  // A mapping that names a kind the package does not hold, or misses a thread, is no mapping.
  if (kind_of_thread.size() != threadMax) return;
  std::vector<uint32_t> seen(records.size(), 0);
  std::vector<uint32_t> local(threadMax);
  for (uint32_t t = 0; t < threadMax; ++t) {
    const uint32_t k = kind_of_thread[t];
    if (k >= records.size() || records[k] == nullptr) return;
    local[t] = seen[k]++;
    if (local[t] >= records[k]->threadMax) return;
  }
  for (CPU_PKG* record : records) record->cache_share_with(*this);
  kinds.assign(records.begin(), records.end());
  kindvec = std::move(kind_of_thread);
  kind_thread = std::move(local);
}

void CPU_PKG::adopt_kinds(std::vector<std::unique_ptr<CPU_PKG>> records, std::vector<uint32_t> kind_of_thread) {
  kind_records_ = std::move(records);
  std::vector<CPU_PKG*> view;
  for (const auto& r : kind_records_) view.push_back(r.get());
  set_kinds(std::move(view), std::move(kind_of_thread));
}

const CPU_PKG* CPU_PKG::kind_of(uint32_t thread) const {
  return thread < kindvec.size() ? kinds[kindvec[thread]] : nullptr;
}
