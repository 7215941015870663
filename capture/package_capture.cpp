// Capture of one package: every basic and extended leaf with the sub-leaf tables, then the ids of
// every thread. Runs on the package's first processor through the machine seam.
#include <algorithm>
#include <cstring>

#include "capture/cpu_pkg.h"
#include "capture/cpu_sys.h"
#include "capture/machine.h"

namespace {

// Bounds that keep capture finite on a processor or hypervisor that reports nonsense: no real
// processor comes near them.
constexpr uint32_t kBasicLeafLimit = 0xFF;         // highest basic leaf recorded
constexpr uint32_t kExtendedLeafLimit = 0x800000FF;  // highest extended leaf recorded
constexpr uint32_t kSubLeafLimit = 64;             // sub-leaves of one enumeration

}  // namespace

void CPU_PKG::set_table(Table table, std::vector<REG32> rows) {
  auto& store = tables_[static_cast<int>(table)];
  store = std::move(rows);
  REG32* data = store.empty() ? nullptr : store.data();
  const auto count = static_cast<uint32_t>(store.size());
  switch (table) {
    case Table::basic: cpuid_tbl = data; cpuid_max = count; break;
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

void CPU_PKG::set_name_from_extended() {
  std::memset(name, 0, sizeof name);
  if (cpuid80000000_max < 5) {
    cpunameA = nullptr;
    return;
  }
  cpunameA = reinterpret_cast<char*>(&cpuid80000000_tbl[2]);
  std::memcpy(name, cpunameA, sizeof name);
}

bool CPU_PKG::cpuid_capture(Machine& machine, const SCANNED_IDS& scanned) {
  if (!machine.run_on(static_cast<unsigned>(threadvec[0]))) return false;

  const REG32 leaf0 = machine.cpuid(0, 0);
  const uint32_t highest = std::min(leaf0.eax, kBasicLeafLimit);
  std::vector<REG32> basic(highest + 1);
  basic[0] = leaf0;
  std::vector<REG32> rows;
  for (uint32_t n = 1; n <= highest; ++n) {
    rows.clear();
    switch (n) {
      case 2: {
        // Leaf 2 is executed as many times as its first result's low byte asks.
        basic[n] = machine.cpuid(2, 0);
        const uint32_t count = bits(basic[n].eax, 7, 0);
        if (count > 0) rows.push_back(basic[n]);
        while (rows.size() < count) rows.push_back(machine.cpuid(2, 0));
        set_table(Table::leaf2, rows);
        break;
      }
      case 4:
      case 13: {
        // Sub-leaves up to the first null one (leaf 4: cache type 0; leaf 0Dh: EAX 0).
        for (uint32_t s = 0; s < kSubLeafLimit; ++s) {
          const REG32 r = machine.cpuid(n, s);
          if (s == 0) basic[n] = r;
          if (n == 4 ? bits(r.eax, 3, 0) == 0 : r.eax == 0) break;
          rows.push_back(r);
        }
        set_table(n == 4 ? Table::leaf4 : Table::leaf13, rows);
        break;
      }
      case 7: {
        // The sub-leaf that answers EAX 0 is kept as the last row.
        uint32_t count = 1;
        while (count < kSubLeafLimit && machine.cpuid(7, count - 1).eax != 0) ++count;
        for (uint32_t s = 0; s < count; ++s) rows.push_back(machine.cpuid(7, s));
        basic[n] = rows[0];
        set_table(Table::leaf7, rows);
        break;
      }
      case 11: {
        // Levels up to the first all-zero one, which is kept only when it is the very first.
        basic[n] = machine.cpuid(11, 0);
        uint32_t count = 0;
        while (count < kSubLeafLimit) {
          const REG32 r = count == 0 ? basic[n] : machine.cpuid(11, count);
          if (r.eax == 0 && r.ebx == 0) break;
          ++count;
        }
        count = std::max(count, 1u);
        for (uint32_t s = 0; s < count; ++s) rows.push_back(machine.cpuid(11, s));
        set_table(Table::leaf11, rows);
        break;
      }
      default:
        basic[n] = machine.cpuid(n, 0);
    }
  }
  set_table(Table::basic, std::move(basic));

  // A highest extended leaf below 80000000h means the processor has no extended leaves at all.
  const REG32 ext0 = machine.cpuid(0x80000000u, 0);
  std::vector<REG32> extended;
  if (ext0.eax >= 0x80000000u) {
    const uint32_t ext_highest = std::min(ext0.eax, kExtendedLeafLimit);
    extended.push_back(ext0);
    for (uint32_t leaf = 0x80000001u; leaf <= ext_highest; ++leaf) extended.push_back(machine.cpuid(leaf, 0));
  }
  set_table(Table::extended, std::move(extended));
  set_name_from_extended();

  std::vector<DWORD> apic_ids(threadMax), x2apic_ids(threadMax);
  const bool has_leaf11 = cpuid_tbl[0].eax >= 11;
  for (uint32_t t = 0; t < threadMax; ++t) {
    const auto cpu = static_cast<unsigned>(threadvec[t]);
    apic_ids[t] = scanned.apic[cpu];
    x2apic_ids[t] = has_leaf11 ? scanned.x2apic[cpu] : 0;
  }
  set_ids(std::move(apic_ids), std::move(x2apic_ids));

  cache_set();
  return true;
}

void CPU_PKG::cpuid_get(uint32_t thread, REG32& out, uint32_t leaf) const {
  if (leaf >= 0x80000000u) {
    out = cpuid80000000_tbl[leaf - 0x80000000u];
    return;
  }
  out = cpuid_tbl[leaf];
  if (leaf == 1) out.ebx = (out.ebx & 0x00FFFFFFu) | (static_cast<uint32_t>(apic[thread]) << 24);
}

void CPU_PKG::cpuidex_get(uint32_t thread, REG32& out, uint32_t leaf, uint32_t sub) const {
  switch (leaf) {
    case 4: out = cpuid4_tbl[sub]; break;
    case 7: out = cpuid7_tbl[sub]; break;
    case 13: out = cpuid13_tbl[sub]; break;
    case 11:
      out = cpuid11_tbl[sub];
      out.edx = static_cast<uint32_t>(x2apic[thread]);
      break;
    default: cpuid_get(thread, out, leaf);
  }
}

void capture_system(CPU_SYS& sys, Machine& machine) {
  sys.cpu_scan(machine);
  const SCANNED_IDS ids{sys.apicvec, sys.x2apicvec};
  // A package whose first processor cannot be reached now is reported and left out: its leaves are
  // never read on another processor in its stead.
  std::vector<std::unique_ptr<CPU_PKG>> captured;
  for (auto& pkg : sys.pkg) {
    if (pkg->cpuid_capture(machine, ids)) captured.push_back(std::move(pkg));
    else sys.unreachable.push_back(static_cast<unsigned>(pkg->threadvec[0]));
  }
  sys.pkg = std::move(captured);
  sys.pkgMax = static_cast<uint32_t>(sys.pkg.size());
}
