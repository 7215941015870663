// The package cache table: leaf 2 descriptors first, refined and extended by the leaf 4 sub-leaves,
// with the number of the package's processors that share each cache.
#include "capture/cache_table.h"

#include <algorithm>

namespace {

constexpr uint8_t kData = 1, kInstruction = 2, kUnified = 3, kTrace = 4;

// A descriptor entry: the geometry only, no sharing data.
constexpr CACHE_INFO entry(uint8_t desc, uint8_t type, uint8_t level, uint8_t way, uint32_t size,
                           uint16_t line) {
  return CACHE_INFO{desc, type, level, way, size, line, 0, 0, 0, nullptr};
}

// Orders by level, then data, instruction, unified, trace within a level.
constexpr uint32_t sort_key(const CACHE_INFO& c) { return c.level * 16u + c.type; }

}  // namespace

constexpr CACHE_INFO cache_desc_tbl[] = {
    entry(0x06, kInstruction, 1, 4, 8, 32),
    entry(0x08, kInstruction, 1, 4, 16, 32),
    entry(0x09, kInstruction, 1, 4, 32, 64),
    entry(0x0A, kData, 1, 2, 8, 32),
    entry(0x0C, kData, 1, 4, 16, 32),
    entry(0x0D, kData, 1, 4, 16, 64),
    entry(0x0E, kData, 1, 6, 24, 64),
    entry(0x21, kUnified, 2, 8, 256, 64),
    entry(0x22, kUnified, 3, 4, 512, 64),
    entry(0x23, kUnified, 3, 8, 1024, 64),
    entry(0x25, kUnified, 3, 8, 2048, 64),
    entry(0x29, kUnified, 3, 8, 4096, 64),
    entry(0x2C, kData, 1, 8, 32, 64),
    entry(0x30, kInstruction, 1, 8, 32, 64),
    entry(0x41, kUnified, 2, 4, 128, 32),
    entry(0x42, kUnified, 2, 4, 256, 32),
    entry(0x43, kUnified, 2, 4, 512, 32),
    entry(0x44, kUnified, 2, 4, 1024, 32),
    entry(0x45, kUnified, 2, 4, 2048, 32),
    entry(0x46, kUnified, 3, 4, 4096, 64),
    entry(0x47, kUnified, 3, 8, 8192, 64),
    entry(0x48, kUnified, 2, 12, 3072, 64),
    entry(0x49, kUnified, 3, 16, 4096, 64),
    entry(0x4A, kUnified, 3, 12, 6144, 64),
    entry(0x4B, kUnified, 3, 16, 8192, 64),
    entry(0x4C, kUnified, 3, 12, 12288, 64),
    entry(0x4D, kUnified, 3, 16, 16384, 64),
    entry(0x4E, kUnified, 2, 24, 6144, 64),
    entry(0x60, kData, 1, 8, 16, 64),
    entry(0x66, kData, 1, 4, 8, 64),
    entry(0x67, kData, 1, 4, 16, 64),
    entry(0x68, kData, 1, 4, 32, 64),
    entry(0x78, kUnified, 2, 4, 1024, 64),
    entry(0x79, kUnified, 2, 8, 128, 64),
    entry(0x7A, kUnified, 2, 8, 256, 64),
    entry(0x7B, kUnified, 2, 8, 512, 64),
    entry(0x7C, kUnified, 2, 8, 1024, 64),
    entry(0x7D, kUnified, 2, 8, 2048, 64),
    entry(0x7F, kUnified, 2, 2, 512, 64),
    entry(0x80, kUnified, 2, 8, 512, 64),
    entry(0x82, kUnified, 2, 8, 256, 32),
    entry(0x83, kUnified, 2, 8, 512, 32),
    entry(0x84, kUnified, 2, 8, 1024, 32),
    entry(0x85, kUnified, 2, 8, 2048, 32),
    entry(0x86, kUnified, 2, 4, 512, 64),
    entry(0x87, kUnified, 2, 8, 1024, 64),
    entry(0xD0, kUnified, 3, 4, 512, 64),
    entry(0xD1, kUnified, 3, 4, 1024, 64),
    entry(0xD2, kUnified, 3, 4, 2048, 64),
    entry(0xD6, kUnified, 3, 8, 1024, 64),
    entry(0xD7, kUnified, 3, 8, 2048, 64),
    entry(0xD8, kUnified, 3, 8, 4096, 64),
    entry(0xDC, kUnified, 3, 12, 1536, 64),
    entry(0xDD, kUnified, 3, 12, 3072, 64),
    entry(0xDE, kUnified, 3, 12, 6144, 64),
    entry(0xE2, kUnified, 3, 16, 2048, 64),
    entry(0xE3, kUnified, 3, 16, 4096, 64),
    entry(0xE4, kUnified, 3, 16, 8192, 64),
    entry(0xEA, kUnified, 3, 24, 12288, 64),
    entry(0xEB, kUnified, 3, 24, 18432, 64),
    entry(0xEC, kUnified, 3, 24, 24576, 64),
    entry(0x70, kTrace, 1, 8, 12, 1),
    entry(0x71, kTrace, 1, 8, 16, 1),
    entry(0x72, kTrace, 1, 8, 32, 1),
    entry(0x40, 0, 0, 0, 0, 0),
    entry(0x00, 0, 0, 0, 0, 0),
};

constexpr CACHE_INFO cache_desc_49h_l2 = entry(0x49, kUnified, 2, 16, 4096, 64);

std::vector<uint8_t> leaf2_descriptors(const REG32& r) {
  std::vector<uint8_t> bytes;
  const uint32_t regs[4] = {r.eax, r.ebx, r.ecx, r.edx};
  for (int i = 0; i < 4; ++i) {
    if (bit(regs[i], 31)) continue;  // the register holds no descriptors
    const unsigned lowest = i == 0 ? 8 : 0;  // EAX's low byte is the execution count
    for (int shift = 24; shift >= static_cast<int>(lowest); shift -= 8)
      bytes.push_back(static_cast<uint8_t>(regs[i] >> shift));
  }
  return bytes;
}

const char* cache_type_name(uint32_t type) {
  switch (type) {
    case kData: return "Data Cache";
    case kInstruction: return "Instruction Cache";
    case kUnified: return "Unified Cache";
    case kTrace: return "Trace Cache";
    default: return "null";
  }
}

bool CPU_PKG::x2apic_valid() const {
  if (cpuid_max == 0 || cpuid_tbl[0].eax < 0x0B || cpuid11_max == 0) return false;
  return cpuid11_tbl[0].eax != 0 || cpuid11_tbl[0].ebx != 0;
}

const CACHE_INFO* CPU_PKG::cache_find(uint8_t desc) const {
  if (desc == 0x49) {
    // Only the Pentium 4 of model 6 means a level 3 cache by 49h; the extended fields are not read.
    const uint32_t eax1 = cpuid_max > 1 ? cpuid_tbl[1].eax : 0;
    if (bits(eax1, 11, 8) != 0x0F || bits(eax1, 7, 4) != 6) return &cache_desc_49h_l2;
  }
  for (const CACHE_INFO* e = cache_desc_tbl; e->desc != 0; ++e)
    if (e->desc == desc) return e;
  return nullptr;
}

void CPU_PKG::cache_set() {
  cache.clear();

  for (uint32_t r = 0; r < cpuid2_max; ++r)
    for (uint8_t d : leaf2_descriptors(cpuid2_tbl[r]))
      if (const CACHE_INFO* e = cache_find(d)) cache.push_back(*e);

  const DWORD* ids = x2apic_valid() ? x2apic : apic;
  std::vector<uint32_t> sharers;
  sharers.reserve(threadMax);
  for (uint32_t k = 0; k < cpuid4_max; ++k) {
    const REG32& r = cpuid4_tbl[k];
    if (bits(r.eax, 3, 0) == 0) break;
    const uint32_t type = bits(r.eax, 4, 0), level = bits(r.eax, 7, 5);
    const uint32_t ways = bits(r.ebx, 31, 22) + 1, partitions = bits(r.ebx, 21, 12) + 1;
    const uint32_t line = bits(r.ebx, 11, 0) + 1, sets = r.ecx + 1;
    const uint32_t share_max = bits(r.eax, 25, 14) + 1;

    // A sub-leaf replaces the first row of its level and type, whether leaf 2 or leaf 4 wrote it.
    auto target = std::find_if(cache.begin(), cache.end(),
                               [&](const CACHE_INFO& c) { return c.level == level && c.type == type; });
    if (target == cache.end()) target = cache.insert(cache.end(), CACHE_INFO{});

    CACHE_INFO& c = *target;
    c.desc = 0xFF;
    c.type = static_cast<uint8_t>(type);
    c.level = static_cast<uint8_t>(level);
    c.way = static_cast<uint8_t>(ways);
    c.size = (partitions * sets * line * ways) >> 10;
    c.line = static_cast<uint16_t>(line);
    c.shareMax = static_cast<uint16_t>(share_max);
    c.idMask = static_cast<uint16_t>((1u << maskwidth(share_max)) - 1u);
    c.idvec = ids;

    // Processors that differ only in the masked low id bits share one instance.
    sharers.clear();
    for (uint32_t j = 0; ids != nullptr && j < threadMax; ++j) {
      const uint32_t v = static_cast<uint32_t>(ids[j]) & c.idMask;
      if (std::find(sharers.begin(), sharers.end(), v) == sharers.end()) sharers.push_back(v);
    }
    c.shareCount = static_cast<uint16_t>(sharers.size());
  }

  // A trace cache belongs to one core, so all of that core's threads share it.
  for (CACHE_INFO& c : cache)
    if (c.type == kTrace) c.shareCount = static_cast<uint16_t>(coreMax != 0 ? threadMax / coreMax : 0);

  // Stable, so rows of one level and type keep the order in which leaf 2 and leaf 4 gave them.
  std::stable_sort(cache.begin(), cache.end(),
                   [](const CACHE_INFO& a, const CACHE_INFO& b) { return sort_key(a) < sort_key(b); });
  cacheMax = static_cast<uint32_t>(cache.size());
}

const CACHE_INFO* first_cache(const CPU_PKG& pkg, uint8_t level, uint8_t type, uint8_t or_type) {
  const std::size_t rows = std::min<std::size_t>(pkg.cacheMax, pkg.cache.size());
  for (std::size_t i = 0; i < rows; ++i) {
    const CACHE_INFO& row = pkg.cache[i];
    if (row.level == level && (row.type == type || row.type == or_type)) return &row;
  }
  return nullptr;
}
