// The TLBs of a package as a table of their own, like its caches: from leaf 18h, from the leaf 2
// descriptors, or from AMD's 80000005h, 80000006h and 80000019h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/cpu_pkg.h"
#include "capture/vendor_rules.h"

enum TlbType : uint8_t { kDataTlb = 1, kInstructionTlb = 2, kUnifiedTlb = 3, kLoadTlb = 4, kStoreTlb = 5 };
enum TlbPages : uint8_t { k4K = 1, k2M = 2, k4M = 4, k1G = 8 };

constexpr uint16_t kTlbWaysUnknown = 0xFFFF;

struct TLB_INFO {
  uint8_t level;
  uint8_t type;    // a TlbType
  uint8_t pages;   // TlbPages bits
  uint16_t ways;   // 0: fully associative; kTlbWaysUnknown where the descriptor gives none
  uint32_t entries;
};

// One leaf 2 descriptor that names a TLB or a prefetch size rather than a cache.
struct TLB_DESC {
  uint8_t desc;
  TLB_INFO tlb;             // entries 0 for a prefetch descriptor
  uint16_t prefetch_bytes;  // 0 for a TLB
};
// The descriptor's rows as `meaning` reads leaf 2 (two for the descriptors that name two TLBs); empty
// when it names neither.
std::vector<const TLB_DESC*> tlb_desc_find(Leaf2Meaning meaning, uint8_t desc);

std::vector<TLB_INFO> tlb_table(const CPU_PKG& pkg);

const char* tlb_type_name(uint32_t type);  // "Data TLB", ...
std::string tlb_pages_text(uint8_t pages);  // "4K/2M/4M"
// The table's line, without its leading tab: "Data TLB           L1   4way   64 entries pages 4K".
std::string tlb_line(const TLB_INFO& t);
