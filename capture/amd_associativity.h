// The 4-bit associativity codes of AMD's extended leaves (80000006h's L2 and L3 caches and L2 TLBs,
// 80000019h's 1 GB TLBs), which the cache table and the TLB table both read.
#pragma once

#include <cstdint>

enum class Associativity : uint8_t {
  off,       // the cache or TLB is disabled or absent
  ways,      // `ways` ways
  full,      // fully associative
  unstated,  // reserved, or stated in 8000001Dh instead
};

struct AMD_ASSOCIATIVITY {
  uint8_t code;
  Associativity kind;
  uint8_t ways;  // for Associativity::ways
};

// The meaning of `code` (its low four bits).
const AMD_ASSOCIATIVITY& amd_associativity(uint32_t code);
