// Leaf 2's descriptors: what each one names (a cache, up to two TLBs, a prefetch size), one row a
// descriptor, as its vendor means it. The cache table, the TLB table and the report's leaf 2 block all
// read these rows.
#pragma once

#include <cstdint>
#include <span>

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

struct LEAF2_DESCRIPTOR {
  uint8_t desc;
  CACHE_INFO cache;         // the geometry only; cache.desc is 0 where the descriptor names no cache
  TLB_INFO tlb[2];          // entries 0 past the TLBs it names
  uint16_t prefetch_bytes;  // 0 where it names no prefetch size
};

// The row of `desc` as `meaning` reads leaf 2; Intel's table where the vendor documents no leaf 2,
// as the report has always decoded it. Null for a descriptor the table does not define.
const LEAF2_DESCRIPTOR* leaf2_descriptor(Leaf2Meaning meaning, uint8_t desc);
// Every row of the meaning's table, in descriptor order.
std::span<const LEAF2_DESCRIPTOR> leaf2_table(Leaf2Meaning meaning);
