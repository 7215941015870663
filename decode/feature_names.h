// The names of the feature bits that the report's analysis lists, and of the leaf 0Bh level types.
#pragma once

#include <cstdint>

struct BIT_NAME {
  uint8_t bit;
  const char* text;
};

// One row per bit, from bit 31 down to bit 0.
extern const BIT_NAME cpuid1_edx_names[32];
extern const BIT_NAME cpuid1_ecx_names[32];
extern const BIT_NAME cpuid7_ebx_names[32];  // leaf 7 sub-leaf 0
extern const BIT_NAME cpuid7_ecx_names[32];  // leaf 7 sub-leaf 0
extern const BIT_NAME cpuid10_ebx_names[32];  // a set bit means the event is unavailable

// Leaf 0Bh level types 0 to 2, by type number.
extern const BIT_NAME cpuid11_type_names[3];

// The text of bit b (0 to 31) of a register table.
inline const char* bit_name(const BIT_NAME (&table)[32], uint32_t b) { return table[31 - (b & 31)].text; }

// The text of a leaf 0Bh level type; the types above 2 are reserved for leaf 0Bh.
const char* level_type_name(uint32_t type);
