// Leaf 2's descriptors, from the SDM's table "Encoding of CPUID leaf 2 descriptors" (the caches, TLBs
// and prefetch sizes of each, in descriptor order, as the Linux kernel keeps them in one table) and
// from older editions where they are marked; Cyrix's and National Semiconductor's from the MediaGXm
// and Geode GX1 data books.
#include "capture/leaf2_table.h"

#include <algorithm>

namespace {

// A descriptor's cache: type, level, ways, size in KB and line in bytes.
struct GEOMETRY {
  uint8_t type, level, way;
  uint32_t size;
  uint16_t line;
  bool present = true;
};
constexpr GEOMETRY kNoCache = {0, 0, 0, 0, 0, false};

struct TLBS {
  TLB_INFO first, second;
};

constexpr LEAF2_DESCRIPTOR row(uint8_t desc, GEOMETRY c, TLBS t, uint16_t prefetch) {
  const CACHE_INFO cache = c.present ? CACHE_INFO{desc, c.type, c.level, c.way, c.size, c.line, 0, 0, 0, nullptr}
                                     : CACHE_INFO{};
  return {desc, cache, {t.first, t.second}, prefetch};
}

constexpr uint8_t P4K = k4K, P2M = k2M, P4M = k4M, P1G = k1G, P2M4M = k2M | k4M;
constexpr uint8_t D = kDataTlb, I = kInstructionTlb, U = kUnifiedTlb;

constexpr LEAF2_DESCRIPTOR kIntel[] = {
    row(0x01, kNoCache, {{1, I, P4K, 4, 32}}, 0),
    row(0x02, kNoCache, {{1, I, P4M, 0, 2}}, 0),
    row(0x03, kNoCache, {{1, D, P4K, 4, 64}}, 0),
    row(0x04, kNoCache, {{1, D, P4M, 4, 8}}, 0),
    row(0x05, kNoCache, {{1, D, P4M, 4, 32}}, 0),
    row(0x06, {kInstructionCache, 1, 4, 8, 32}, {}, 0),
    row(0x08, {kInstructionCache, 1, 4, 16, 32}, {}, 0),
    row(0x09, {kInstructionCache, 1, 4, 32, 64}, {}, 0),
    row(0x0A, {kDataCache, 1, 2, 8, 32}, {}, 0),
    row(0x0B, kNoCache, {{1, I, P4M, 4, 4}}, 0),
    row(0x0C, {kDataCache, 1, 4, 16, 32}, {}, 0),
    row(0x0D, {kDataCache, 1, 4, 16, 64}, {}, 0),
    row(0x0E, {kDataCache, 1, 6, 24, 64}, {}, 0),
    row(0x21, {kUnifiedCache, 2, 8, 256, 64}, {}, 0),
    row(0x22, {kUnifiedCache, 3, 4, 512, 64}, {}, 0),
    row(0x23, {kUnifiedCache, 3, 8, 1024, 64}, {}, 0),
    row(0x25, {kUnifiedCache, 3, 8, 2048, 64}, {}, 0),
    row(0x29, {kUnifiedCache, 3, 8, 4096, 64}, {}, 0),
    row(0x2C, {kDataCache, 1, 8, 32, 64}, {}, 0),
    row(0x30, {kInstructionCache, 1, 8, 32, 64}, {}, 0),
    row(0x39, {kUnifiedCache, 2, 4, 128, 64}, {}, 0),  // sectored; older manuals (Celeron of family 0Fh)
    row(0x3B, {kUnifiedCache, 2, 2, 128, 64}, {}, 0),  // sectored; older manuals (Celeron of family 0Fh)
    row(0x40, {kNullCache, 0, 0, 0, 0}, {}, 0),
    row(0x41, {kUnifiedCache, 2, 4, 128, 32}, {}, 0),
    row(0x42, {kUnifiedCache, 2, 4, 256, 32}, {}, 0),
    row(0x43, {kUnifiedCache, 2, 4, 512, 32}, {}, 0),
    row(0x44, {kUnifiedCache, 2, 4, 1024, 32}, {}, 0),
    row(0x45, {kUnifiedCache, 2, 4, 2048, 32}, {}, 0),
    row(0x46, {kUnifiedCache, 3, 4, 4096, 64}, {}, 0),
    row(0x47, {kUnifiedCache, 3, 8, 8192, 64}, {}, 0),
    row(0x48, {kUnifiedCache, 2, 12, 3072, 64}, {}, 0),
    row(0x49, {kUnifiedCache, 3, 16, 4096, 64}, {}, 0),
    row(0x4A, {kUnifiedCache, 3, 12, 6144, 64}, {}, 0),
    row(0x4B, {kUnifiedCache, 3, 16, 8192, 64}, {}, 0),
    row(0x4C, {kUnifiedCache, 3, 12, 12288, 64}, {}, 0),
    row(0x4D, {kUnifiedCache, 3, 16, 16384, 64}, {}, 0),
    row(0x4E, {kUnifiedCache, 2, 24, 6144, 64}, {}, 0),
    row(0x4F, kNoCache, {{1, I, P4K, kTlbWaysUnknown, 32}}, 0),
    row(0x50, kNoCache, {{1, I, P4K | P2M4M, kTlbWaysUnknown, 64}}, 0),
    row(0x51, kNoCache, {{1, I, P4K | P2M4M, kTlbWaysUnknown, 128}}, 0),
    row(0x52, kNoCache, {{1, I, P4K | P2M4M, kTlbWaysUnknown, 256}}, 0),
    row(0x55, kNoCache, {{1, I, P2M4M, 0, 7}}, 0),
    row(0x56, kNoCache, {{1, D, P4M, 4, 16}}, 0),
    row(0x57, kNoCache, {{1, D, P4K, 4, 16}}, 0),
    row(0x59, kNoCache, {{1, D, P4K, 0, 16}}, 0),
    row(0x5A, kNoCache, {{1, D, P2M4M, 4, 32}}, 0),
    row(0x5B, kNoCache, {{1, D, P4K | P4M, kTlbWaysUnknown, 64}}, 0),
    row(0x5C, kNoCache, {{1, D, P4K | P4M, kTlbWaysUnknown, 128}}, 0),
    row(0x5D, kNoCache, {{1, D, P4K | P4M, kTlbWaysUnknown, 256}}, 0),
    row(0x60, {kDataCache, 1, 8, 16, 64}, {}, 0),
    row(0x61, kNoCache, {{1, I, P4K, 0, 48}}, 0),
    row(0x63, kNoCache, {{1, D, P2M4M, 4, 32}, {1, D, P1G, 4, 4}}, 0),
    row(0x64, kNoCache, {{1, D, P4K, 4, 512}}, 0),
    row(0x66, {kDataCache, 1, 4, 8, 64}, {}, 0),
    row(0x67, {kDataCache, 1, 4, 16, 64}, {}, 0),
    row(0x68, {kDataCache, 1, 4, 32, 64}, {}, 0),
    row(0x6A, kNoCache, {{1, D, P4K, 8, 64}}, 0),
    row(0x6B, kNoCache, {{1, D, P4K, 8, 256}}, 0),
    row(0x6C, kNoCache, {{1, D, P2M4M, 8, 128}}, 0),
    row(0x6D, kNoCache, {{1, D, P1G, 0, 16}}, 0),
    row(0x70, {kTraceCache, 1, 8, 12, 1}, {}, 0),
    row(0x71, {kTraceCache, 1, 8, 16, 1}, {}, 0),
    row(0x72, {kTraceCache, 1, 8, 32, 1}, {}, 0),
    row(0x76, kNoCache, {{1, I, P2M4M, 0, 8}}, 0),
    row(0x78, {kUnifiedCache, 2, 4, 1024, 64}, {}, 0),
    row(0x79, {kUnifiedCache, 2, 8, 128, 64}, {}, 0),
    row(0x7A, {kUnifiedCache, 2, 8, 256, 64}, {}, 0),
    row(0x7B, {kUnifiedCache, 2, 8, 512, 64}, {}, 0),
    row(0x7C, {kUnifiedCache, 2, 8, 1024, 64}, {}, 0),
    row(0x7D, {kUnifiedCache, 2, 8, 2048, 64}, {}, 0),
    row(0x7F, {kUnifiedCache, 2, 2, 512, 64}, {}, 0),
    row(0x80, {kUnifiedCache, 2, 8, 512, 64}, {}, 0),
    row(0x81, {kUnifiedCache, 2, 8, 128, 32}, {}, 0),  // older manuals (Timna)
    row(0x82, {kUnifiedCache, 2, 8, 256, 32}, {}, 0),
    row(0x83, {kUnifiedCache, 2, 8, 512, 32}, {}, 0),
    row(0x84, {kUnifiedCache, 2, 8, 1024, 32}, {}, 0),
    row(0x85, {kUnifiedCache, 2, 8, 2048, 32}, {}, 0),
    row(0x86, {kUnifiedCache, 2, 4, 512, 64}, {}, 0),
    row(0x87, {kUnifiedCache, 2, 8, 1024, 64}, {}, 0),
    row(0xA0, kNoCache, {{1, D, P4K, 0, 32}}, 0),
    row(0xB0, kNoCache, {{1, I, P4K, 4, 128}}, 0),
    row(0xB1, kNoCache, {{1, I, P2M, 4, 8}, {1, I, P4M, 4, 4}}, 0),
    row(0xB2, kNoCache, {{1, I, P4K, 4, 64}}, 0),
    row(0xB3, kNoCache, {{1, D, P4K, 4, 128}}, 0),
    row(0xB4, kNoCache, {{1, D, P4K, 4, 256}}, 0),
    row(0xB5, kNoCache, {{1, I, P4K, 8, 64}}, 0),
    row(0xB6, kNoCache, {{1, I, P4K, 8, 128}}, 0),
    row(0xBA, kNoCache, {{1, D, P4K, 4, 64}}, 0),
    row(0xC0, kNoCache, {{1, D, P4K | P4M, 4, 8}}, 0),
    row(0xC1, kNoCache, {{2, U, P4K | P2M, 8, 1024}}, 0),
    row(0xC2, kNoCache, {{1, D, P4K | P2M, 4, 16}}, 0),
    row(0xC3, kNoCache, {{2, U, P4K | P2M, 6, 1536}, {2, U, P1G, 4, 16}}, 0),
    row(0xC4, kNoCache, {{1, D, P2M4M, 4, 32}}, 0),
    row(0xCA, kNoCache, {{2, U, P4K, 4, 512}}, 0),
    row(0xD0, {kUnifiedCache, 3, 4, 512, 64}, {}, 0),
    row(0xD1, {kUnifiedCache, 3, 4, 1024, 64}, {}, 0),
    row(0xD2, {kUnifiedCache, 3, 4, 2048, 64}, {}, 0),
    row(0xD6, {kUnifiedCache, 3, 8, 1024, 64}, {}, 0),
    row(0xD7, {kUnifiedCache, 3, 8, 2048, 64}, {}, 0),
    row(0xD8, {kUnifiedCache, 3, 8, 4096, 64}, {}, 0),
    row(0xDC, {kUnifiedCache, 3, 12, 1536, 64}, {}, 0),
    row(0xDD, {kUnifiedCache, 3, 12, 3072, 64}, {}, 0),
    row(0xDE, {kUnifiedCache, 3, 12, 6144, 64}, {}, 0),
    row(0xE2, {kUnifiedCache, 3, 16, 2048, 64}, {}, 0),
    row(0xE3, {kUnifiedCache, 3, 16, 4096, 64}, {}, 0),
    row(0xE4, {kUnifiedCache, 3, 16, 8192, 64}, {}, 0),
    row(0xEA, {kUnifiedCache, 3, 24, 12288, 64}, {}, 0),
    row(0xEB, {kUnifiedCache, 3, 24, 18432, 64}, {}, 0),
    row(0xEC, {kUnifiedCache, 3, 24, 24576, 64}, {}, 0),
    row(0xF0, kNoCache, {}, 64),
    row(0xF1, kNoCache, {}, 128),
};

// 70h is the TLB of code and data alike, 80h the L1 that holds both.
constexpr LEAF2_DESCRIPTOR kCyrix[] = {
    row(0x70, kNoCache, {{1, U, P4K, 4, 32}}, 0),
    row(0x80, {kUnifiedCache, 1, 4, 16, 16}, {}, 0),
};

}  // namespace

std::span<const LEAF2_DESCRIPTOR> leaf2_table(Leaf2Meaning meaning) {
  if (meaning == Leaf2Meaning::cyrix) return kCyrix;
  return kIntel;
}

const LEAF2_DESCRIPTOR* leaf2_descriptor(Leaf2Meaning meaning, uint8_t desc) {
  const std::span<const LEAF2_DESCRIPTOR> rows = leaf2_table(meaning);
  const auto found = std::lower_bound(rows.begin(), rows.end(), desc,
                                      [](const LEAF2_DESCRIPTOR& r, uint8_t d) { return r.desc < d; });
  return found != rows.end() && found->desc == desc ? &*found : nullptr;
}
