// Each vendor's rules for what the capture reads where the manuals differ: how the APIC id splits into
// cores and threads, and where the caches are described. One row per vendor, chosen once from leaf
// 0's vendor string, so that shared code asks the row instead of testing vendors (the Linux kernel
// keeps such rules in one `cpu_dev` per vendor). The kinds of cores are told apart by the flag each
// vendor's manual defines, asked of every processor alike (kind_source).
#pragma once

#include <cstdint>

#include "capture/cpu_pkg.h"

// Where the caches are enumerated in leaf 4's layout when leaf 4 enumerates none.
enum class CacheEnumeration : uint8_t {
  leaf4_only,
  leaf8000001d_announced,  // 8000001Dh, where 80000001h ECX bit 22 (topology extensions) announces it
  leaf8000001d,            // 8000001Dh always
};

struct VENDOR_RULES {
  const char* id;  // leaf 0's twelve bytes (EBX, EDX, ECX); null on the row of every other vendor
  Vendor vendor;
  bool extended_topology;        // 80000008h ECX (and 8000001Eh EBX) give the APIC id's widths
                                 // where leaf 0Bh gives no core level
  bool intel_descriptors;        // leaf 2's bytes mean what Intel's descriptor table says
  CacheEnumeration enumeration;  // where caches are enumerated besides leaf 4
  bool extended_caches;          // 80000005h/80000006h describe the caches no enumeration gave
  uint32_t own_leaves;           // the first leaf of the vendor's own range (C0000000h, 80860000h),
                                 // whose EAX is its highest leaf; 0 where the vendor has none
};

// The rules of the vendor that leaf 0 names; the row of every other vendor for a name no row has.
const VENDOR_RULES& vendor_rules(const REG32& leaf0);
// The rules of the record's vendor; the row of every other vendor when the record has no leaf 0.
const VENDOR_RULES& vendor_rules(const CPU_PKG& pkg);
