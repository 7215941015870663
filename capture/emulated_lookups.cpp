// The emulated lookups: what CPUID would answer on one thread of a recorded package, from its tables.
#include "capture/cpu_pkg.h"

void CPU_PKG::cpuid_get(uint32_t thread, REG32& out, uint32_t leaf) const {
  // A thread of a package of several kinds answers as the first processor of its kind, with its ids.
  if (const CPU_PKG* k = kind_of(thread)) {
    k->cpuid_get(kind_thread[thread], out, leaf);
    return;
  }
  // A leaf outside both tables (the hypervisor range, say) answers its general-table row, or zeros.
  const bool extended = leaf >= 0x80000000u;
  if (extended ? leaf - 0x80000000u >= cpuid80000000_max : leaf >= cpuid_max) {
    const REG32* row = find_leaf_row(leaf, 0);
    out = row != nullptr ? *row : REG32{};
    return;
  }
  if (extended) {
    out = cpuid80000000_tbl[leaf - 0x80000000u];
    return;
  }
  out = cpuid_tbl[leaf];
  if (leaf == 1) out.ebx = (out.ebx & 0x00FFFFFFu) | (static_cast<uint32_t>(apic[thread]) << 24);
}

void CPU_PKG::cpuidex_get(uint32_t thread, REG32& out, uint32_t leaf, uint32_t sub) const {
  if (const CPU_PKG* k = kind_of(thread)) {
    k->cpuidex_get(kind_thread[thread], out, leaf, sub);
    return;
  }
  // Past the end of a table, and for a sub-leaf of a general-table leaf that was not recorded, the
  // answer is zeros, as the processor answers past the end of an enumeration (leaf 0Dh's later
  // components live in the general table).
  const REG32* table = nullptr;
  uint32_t count = 0;
  bool enumerated = true;
  switch (leaf) {
    case 4: table = cpuid4_tbl; count = cpuid4_max; break;
    case 7: table = cpuid7_tbl; count = cpuid7_max; break;
    case 11: table = cpuid11_tbl; count = cpuid11_max; break;
    case 13: table = cpuid13_tbl; count = cpuid13_max; break;
    default: enumerated = !leaf_rows(leaf).empty();
  }
  if (sub < count) {
    out = table[sub];
  } else if (const REG32* row = find_leaf_row(leaf, sub)) {
    out = *row;
  } else if (enumerated) {
    out = REG32{};
  } else {
    cpuid_get(thread, out, leaf);
    return;
  }
  // The topology leaves answer each thread's own x2APIC id (80000026h only where leaf 0Bh gave one).
  if (leaf == 11 || leaf == 0x1F || (leaf == 0x80000026u && x2apic_valid())) out.edx = static_cast<uint32_t>(x2apic[thread]);
}
