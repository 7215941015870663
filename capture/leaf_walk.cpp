// The leaf walk: every basic and extended leaf of the processor the thread runs on, with the sub-leaf
// tables and the enumerated leaves' rows as each leaf's own rule bounds them, then the threads' ids
// from the scan.
#include <algorithm>

#include "capture/cpu_pkg.h"
#include "capture/machine.h"
#include "capture/vendor_rules.h"

namespace {

// Bounds that keep capture finite on a processor or hypervisor that reports nonsense: no real
// processor comes near them.
constexpr uint32_t kBasicLeafLimit = 0xFF;         // highest basic leaf recorded
constexpr uint32_t kExtendedLeafLimit = 0x800000FF;  // highest extended leaf recorded
constexpr uint32_t kSubLeafLimit = 64;             // sub-leaves of one enumeration
constexpr uint32_t kHypervisorLeafLimit = 0x400000FF;  // highest hypervisor leaf recorded
constexpr uint32_t kOwnLeafSpan = 0xFF;                 // leaves of a vendor's own range past its first

// How an enumerated leaf says which of its sub-leaves exist, as its vendor's manual defines it.
enum class Enumeration {
  count_in_eax,     // sub-leaf 0 EAX is the highest sub-leaf
  mask_in_eax,      // sub-leaf n exists when bit n of sub-leaf 0 EAX is set
  mask_in_ebx,      // ... of sub-leaf 0 EBX
  mask_in_edx,      // ... of sub-leaf 0 EDX
  level_type,       // levels up to the first with level type ECX[15:8] = 0
  cache_type,       // caches up to the first with cache type EAX[4:0] = 0 (leaf 4's layout)
  sgx,              // sub-leaves 0 and 1, then EPC sections up to the first with EAX[3:0] = 0
  pconfig,          // targets from sub-leaf 0 up to the first with EAX[11:0] = 0
};

struct ENUMERATED_LEAF {
  uint32_t leaf;
  Enumeration rule;
};

// Leaves enumerated by sub-leaf that have no table of their own; their rows go to the general table.
constexpr ENUMERATED_LEAF kEnumeratedLeaves[] = {
    {0x0000000F, Enumeration::mask_in_edx},   // resource monitoring
    {0x00000010, Enumeration::mask_in_ebx},   // resource allocation
    {0x00000012, Enumeration::sgx},           // SGX
    {0x00000014, Enumeration::count_in_eax},  // processor trace
    {0x00000017, Enumeration::count_in_eax},  // SoC vendor attributes
    {0x00000018, Enumeration::count_in_eax},  // address translation
    {0x0000001B, Enumeration::pconfig},       // PCONFIG targets
    {0x0000001D, Enumeration::count_in_eax},  // tile palettes
    {0x0000001E, Enumeration::count_in_eax},  // tile multiply
    {0x0000001F, Enumeration::level_type},    // V2 extended topology
    {0x00000020, Enumeration::count_in_eax},  // HRESET
    {0x00000023, Enumeration::mask_in_eax},   // architectural performance monitoring
    {0x00000024, Enumeration::count_in_eax},  // AVX10
    {0x8000001D, Enumeration::cache_type},    // AMD cache properties
    {0x80000020, Enumeration::mask_in_ebx},   // AMD platform QoS
    {0x80000026, Enumeration::level_type},    // AMD extended topology
};

// Every sub-leaf of `leaf` that its rule names, bounded; sub-leaf 0 always, and only it when it is
// all zeros (the processor lacks the feature). An enumeration's end is kept only where it carries data:
// a null topology level still names its level number and x2APIC id, while the end of a cache, SGX or
// PCONFIG enumeration is all zeros, which is what the lookups answer for an unrecorded sub-leaf.
void record_enumeration(Machine& machine, uint32_t leaf, Enumeration rule, std::vector<LEAF_ROW>& out) {
  const REG32 first = machine.cpuid(leaf, 0);
  out.push_back({leaf, 0, first});
  if (first == REG32{}) return;
  auto add = [&](uint32_t sub) {
    const REG32 r = machine.cpuid(leaf, sub);
    out.push_back({leaf, sub, r});
    return r;
  };
  // Sub-leaves from `from` on while `valid` holds for each, up to the bound; the first invalid one is
  // not kept.
  auto until_invalid = [&](uint32_t from, auto valid) {
    for (uint32_t s = from; s < kSubLeafLimit; ++s) {
      const REG32 r = machine.cpuid(leaf, s);
      if (!valid(r)) break;
      out.push_back({leaf, s, r});
    }
  };
  switch (rule) {
    case Enumeration::count_in_eax:
      for (uint32_t s = 1; s <= first.eax && s < kSubLeafLimit; ++s) add(s);
      break;
    case Enumeration::mask_in_eax:
    case Enumeration::mask_in_ebx:
    case Enumeration::mask_in_edx: {
      const uint32_t mask = rule == Enumeration::mask_in_eax   ? first.eax
                            : rule == Enumeration::mask_in_ebx ? first.ebx
                                                               : first.edx;
      for (uint32_t s = 1; s < 32; ++s)
        if (bit(mask, s)) add(s);
      break;
    }
    case Enumeration::level_type:
      // Sub-leaf 0 with level type 0 was the whole enumeration; otherwise the first null level ends it.
      if (bits(first.ecx, 15, 8) == kInvalidLevel) break;
      for (uint32_t s = 1; s < kSubLeafLimit; ++s)
        if (bits(add(s).ecx, 15, 8) == kInvalidLevel) break;
      break;
    case Enumeration::cache_type:
      if (bits(first.eax, 4, 0) == kNullCache) break;
      until_invalid(1, [](const REG32& r) { return bits(r.eax, 4, 0) != kNullCache; });
      break;
    case Enumeration::sgx:
      add(1);
      until_invalid(2, [](const REG32& r) { return bits(r.eax, 3, 0) != 0; });
      break;
    case Enumeration::pconfig:
      // Sub-leaf 0 is a target like the others: an invalid one there means no targets at all.
      if (bits(first.eax, 11, 0) == 0) break;
      until_invalid(1, [](const REG32& r) { return bits(r.eax, 11, 0) != 0; });
      break;
  }
}

// The leaf 0Dh sub-leaves that its table stops short of: the table ends at the first component
// whose size is 0, but the components are the bits set in sub-leaf 0 (XCR0) and sub-leaf 1 (IA32_XSS),
// and later ones (AVX-512, PKRU, AMX) follow the gaps. An all-zero answer is an invalid sub-leaf, which
// the lookups answer anyway, so it is not kept.
void record_state_components(Machine& machine, const CPU_PKG& pkg, std::vector<LEAF_ROW>& out) {
  if (pkg.cpuid_max <= 13 || pkg.cpuid_tbl[13].eax == 0) return;
  auto add = [&](uint32_t sub) {
    const REG32 r = machine.cpuid(13, sub);
    if (!(r == REG32{})) out.push_back({13, sub, r});
    return r;
  };
  const REG32 s0 = pkg.cpuid_tbl[13];
  const REG32 s1 = pkg.cpuid13_max > 1 ? pkg.cpuid13_tbl[1] : add(1);
  for (uint32_t n = std::max(pkg.cpuid13_max, 2u); n < 64; ++n) {
    const bool valid = n < 32 ? bit(s0.eax | s1.ecx, n) : bit(s0.edx | s1.edx, n - 32);
    if (valid) add(n);
  }
}

}  // namespace

bool CPU_PKG::cpuid_capture(Machine& machine, const SCANNED_IDS& scanned) {
  const auto first = static_cast<unsigned>(threadvec[0]);
  if (!machine.run_on(first)) return false;
  read_leaves(machine);
  if (!machine.still_on(first)) return false;  // some answers may be another processor's
  set_scanned_ids(scanned);
  return true;
}

void CPU_PKG::read_leaves(Machine& machine) {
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
          if (n == 4 ? bits(r.eax, 3, 0) == kNullCache : r.eax == 0) break;
          rows.push_back(r);
        }
        set_table(n == 4 ? Table::leaf4 : Table::leaf13, rows);
        break;
      }
      case 7: {
        // Sub-leaf 0's EAX is the highest sub-leaf. Sub-leaves past it are kept up to the first that
        // answers EAX 0, which earlier captures ended the table with.
        const REG32 first = machine.cpuid(7, 0);
        uint32_t count = 1;
        while (count < kSubLeafLimit && (count == 1 ? first : machine.cpuid(7, count - 1)).eax != 0) ++count;
        count = std::max(count, std::min(first.eax, kSubLeafLimit - 1) + 1);
        for (uint32_t s = 0; s < count; ++s) rows.push_back(s == 0 ? first : machine.cpuid(7, s));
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

  std::vector<LEAF_ROW> general;
  for (const ENUMERATED_LEAF& e : kEnumeratedLeaves) {
    const bool present = e.leaf >= 0x80000000u ? cpuid80000000_max > e.leaf - 0x80000000u : cpuid_max > e.leaf;
    if (present) record_enumeration(machine, e.leaf, e.rule, general);
  }
  record_state_components(machine, *this, general);
  // A hypervisor says so in leaf 1 ECX bit 31 and describes itself from leaf 40000000h on.
  if (cpuid_max > 1 && bit(cpuid_tbl[1].ecx, 31)) {
    const REG32 hv0 = machine.cpuid(0x40000000u, 0);
    general.push_back({0x40000000u, 0, hv0});
    const uint32_t hv_highest = std::min(hv0.eax, kHypervisorLeafLimit);
    for (uint32_t leaf = 0x40000001u; leaf <= hv_highest; ++leaf) general.push_back({leaf, 0, machine.cpuid(leaf, 0)});
  }
  // A vendor's own range is read only where its manual defines one: elsewhere those leaves answer as
  // the highest basic leaf does, which says nothing, and from the family on which the manual defines
  // it. Its first leaf's EAX is its highest leaf.
  const VENDOR_RULES& rules = vendor_rules(*this);
  const uint32_t family = cpuid_max > 1 ? signature(cpuid_tbl[1].eax).display_family : 0;
  if (const uint32_t first = family >= rules.own_leaves_family ? rules.own_leaves : 0; first != 0) {
    const REG32 own0 = machine.cpuid(first, 0);
    if (own0.eax >= first && own0.eax <= first + kOwnLeafSpan) {
      general.push_back({first, 0, own0});
      for (uint32_t leaf = first + 1; leaf <= own0.eax; ++leaf) general.push_back({leaf, 0, machine.cpuid(leaf, 0)});
    }
  }
  set_leaf_rows(std::move(general));
}

void CPU_PKG::set_scanned_ids(const SCANNED_IDS& scanned) {
  std::vector<DWORD> apic_ids(threadMax), x2apic_ids(threadMax);
  const bool has_leaf11 = cpuid_max > 0 && cpuid_tbl[0].eax >= 11;
  for (uint32_t t = 0; t < threadMax; ++t) {
    const auto cpu = static_cast<unsigned>(threadvec[t]);
    apic_ids[t] = scanned.apic[cpu];
    x2apic_ids[t] = has_leaf11 ? scanned.x2apic[cpu] : 0;
  }
  set_ids(std::move(apic_ids), std::move(x2apic_ids));

  cache_set();
}
