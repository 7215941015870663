// The AMD APM's table "L2/L3 cache and TLB associativity field encoding" (appendix E, 80000006h).
// Later editions write codes 4 to 0Eh as ranges ("4 to 5 ways"); the number here is the range's
// first, which the earlier editions state alone.
#include "capture/amd_associativity.h"

namespace {

constexpr auto W = Associativity::ways;

constexpr AMD_ASSOCIATIVITY kCodes[16] = {
    {0x0, Associativity::off, 0},
    {0x1, W, 1},  // direct mapped
    {0x2, W, 2},
    {0x3, W, 3},
    {0x4, W, 4},
    {0x5, W, 6},
    {0x6, W, 8},
    {0x7, Associativity::unstated, 0},  // reserved
    {0x8, W, 16},
    {0x9, Associativity::unstated, 0},  // the fields are 8000001Dh's
    {0xA, W, 32},
    {0xB, W, 48},
    {0xC, W, 64},
    {0xD, W, 96},
    {0xE, W, 128},
    {0xF, Associativity::full, 0},
};

}  // namespace

const AMD_ASSOCIATIVITY& amd_associativity(uint32_t code) { return kCodes[code & 0xF]; }
