// Each vendor's rules for what the capture reads where the manuals differ: how the APIC id splits into
// cores and threads, and where the caches are described. One row per vendor, chosen once from leaf
// 0's vendor string, so that shared code asks the row instead of testing vendors (the Linux kernel
// keeps such rules in one `cpu_dev` per vendor). The kinds of cores are told apart by the flag each
// vendor's manual defines, asked of every processor alike (kind_source).
#pragma once

#include <cstdint>

#include "capture/cpu_pkg.h"

// Whose manual a feature row follows, one bit per vendor (the feature table's rows name several). A
// package answers for its processor's vendor and, under a hypervisor, for the interface its signature
// names.
enum FeatureVendor : uint16_t {
  kFvIntel = 1 << 0,
  kFvAmd = 1 << 1,
  kFvHygon = 1 << 2,
  kFvCentaur = 1 << 3,    // VIA ("CentaurHauls", "VIA VIA VIA ") and Zhaoxin ("  Shanghai  ")
  kFvTransmeta = 1 << 4,  // "GenuineTMx86", "TransmetaCPU"
  kFvOtherCpu = 1 << 5,   // any other vendor string
  kFvHyperV = 1 << 6,     // hypervisor signature "Microsoft Hv"
  kFvKvm = 1 << 7,        // hypervisor signature "KVMKVMKVM"
};
constexpr uint16_t kFvAnyCpu = kFvIntel | kFvAmd | kFvHygon | kFvCentaur | kFvTransmeta | kFvOtherCpu;
constexpr uint16_t kFvNotIntel = kFvAnyCpu & ~kFvIntel;

// What the bytes of leaf 2 mean.
enum class Leaf2Meaning : uint8_t {
  none,   // the vendor documents no leaf 2
  intel,  // Intel's descriptor table
  cyrix,  // Cyrix's and National Semiconductor's: 70h a TLB, 80h an L1 cache
};

// Where the caches are enumerated in leaf 4's layout when leaf 4 enumerates none.
enum class CacheEnumeration : uint8_t {
  leaf4_only,
  leaf8000001d_announced,  // 8000001Dh, where 80000001h ECX bit 22 (topology extensions) announces it
  leaf8000001d,            // 8000001Dh always
};

struct VENDOR_RULES {
  const char* id;  // leaf 0's twelve bytes (EBX, EDX, ECX); null on the row of every other vendor
  Vendor vendor;
  uint16_t feature_vendor;       // the FeatureVendor bit of the feature table's rows it follows
  bool extended_topology;        // 80000008h ECX (and 8000001Eh EBX) give the APIC id's widths
                                 // where leaf 0Bh gives no core level
  Leaf2Meaning leaf2;            // what leaf 2's bytes mean
  CacheEnumeration enumeration;  // where caches are enumerated besides leaf 4
  bool extended_caches;          // 80000005h/80000006h describe the caches and TLBs in AMD's layout
  uint32_t own_leaves;           // the first leaf of the vendor's own range (C0000000h, 80860000h),
                                 // whose EAX is its highest leaf; 0 where the vendor has none
  uint32_t own_leaves_family;    // the lowest display family whose own range is the vendor's manual's
};

// The rules of the vendor that leaf 0 names; the row of every other vendor for a name no row has.
const VENDOR_RULES& vendor_rules(const REG32& leaf0);
// The rules of the record's vendor; the row of every other vendor when the record has no leaf 0.
const VENDOR_RULES& vendor_rules(const CPU_PKG& pkg);
