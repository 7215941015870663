// The one feature table: every CPUID bit the vendors' manuals and the hypervisor interfaces define,
// with the short name scripts and people grep for and a line of description.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "capture/cpu_pkg.h"
#include "capture/vendor_rules.h"

// The rows' vendor bits (FeatureVendor) are those of the vendors' rows, which carry each vendor's own.

// A row whose sub-leaf is kEverySub holds for each sub-leaf of its leaf that has no rows of its own
// (the state components of 0Dh from sub-leaf 2, the TLBs of 18h, the levels of 80000026h).
constexpr uint8_t kEverySub = 0xFF;

struct FEATURE_ROW {
  uint16_t vendors;
  uint32_t leaf;
  uint8_t sub;
  uint8_t reg;  // 0 EAX, 1 EBX, 2 ECX, 3 EDX
  uint8_t bit;
  const char* name;  // /proc/cpuinfo's name, else the manual's mnemonic; empty: decoded, not a flag
  const char* text;
};

std::span<const FEATURE_ROW> feature_rows();

// The row of the processor feature the table names `name` (each name stands at one bit); null for a
// name it lacks.
const FEATURE_ROW* feature_row(const char* name);

// The vendor bits a package answers for: its processor's vendor and its hypervisor's interface.
uint16_t feature_vendors(const CPU_PKG& pkg);

// The row of each bit of one register, null where no manual defines the bit for these vendors.
struct REGISTER_ROWS {
  const FEATURE_ROW* bit[32] = {};
  bool any = false;
};
REGISTER_ROWS register_rows(uint16_t vendors, uint32_t leaf, uint32_t sub, uint32_t reg);

// The short names of every set bit the table defines on the package, sorted, each once.
std::vector<std::string> feature_flags(const CPU_PKG& pkg);

// The headline features the one-line summary predates (AVX-512 and its main subsets, AVX-VNNI,
// AVX10.N, AMX, SHA, VAES, GFNI, APX), each followed by a space as the summary's words are; empty
// when the package has none.
std::string headline_features(const CPU_PKG& pkg);
