// The package cache table: leaf 2 descriptors first (capture/leaf2_table.cpp), refined and extended by the leaf 4 sub-leaves (or
// AMD's 8000001Dh, or the extended leaves 80000005h/80000006h), with the number of the package's
// processors that share each cache.
#include "capture/cache_table.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "capture/amd_associativity.h"
#include "capture/leaf2_table.h"
#include "capture/vendor_rules.h"

namespace {

// Orders by level, then data, instruction, unified, trace within a level.
constexpr uint32_t sort_key(const CACHE_INFO& c) { return c.level * 16u + c.type; }

}  // namespace

constexpr CACHE_INFO cache_desc_49h_l2 = {0x49, kUnifiedCache, 2, 16, 4096, 64, 0, 0, 0, nullptr};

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
    case kDataCache: return "Data Cache";
    case kInstructionCache: return "Instruction Cache";
    case kUnifiedCache: return "Unified Cache";
    case kTraceCache: return "Trace Cache";
    default: return "null";
  }
}

bool CPU_PKG::x2apic_valid() const {
  if (cpuid_max == 0 || cpuid_tbl[0].eax < 0x0B || cpuid11_max == 0) return false;
  return cpuid11_tbl[0].eax != 0 || cpuid11_tbl[0].ebx != 0;
}

const CACHE_INFO* CPU_PKG::cache_find(uint8_t desc) const {
  const Leaf2Meaning meaning = vendor_rules(*this).leaf2;
  if (desc == 0x49 && meaning != Leaf2Meaning::cyrix) {
    // Only the Pentium 4 of model 6 means a level 3 cache by 49h; the extended fields are not read.
    const uint32_t eax1 = cpuid_max > 1 ? cpuid_tbl[1].eax : 0;
    if (bits(eax1, 11, 8) != 0x0F || bits(eax1, 7, 4) != 6) return &cache_desc_49h_l2;
  }
  const LEAF2_DESCRIPTOR* row = leaf2_descriptor(meaning, desc);
  return row != nullptr && row->cache.desc != 0 ? &row->cache : nullptr;
}

namespace {

// The row of `level` and `type` that a later source replaces, or a new row at the end.
CACHE_INFO& target_row(std::vector<CACHE_INFO>& cache, uint32_t level, uint32_t type) {
  auto target = std::find_if(cache.begin(), cache.end(),
                             [&](const CACHE_INFO& c) { return c.level == level && c.type == type; });
  if (target == cache.end()) target = cache.insert(cache.end(), CACHE_INFO{});
  return *target;
}

// Ways from an 8-bit associativity field of 80000005h: 1 direct mapped, FFh fully associative, 0
// reserved; any other value is the number of ways.
uint32_t ways_of_l1_field(uint32_t code, uint32_t size_kb, uint32_t line) {
  if (code == 0xFF) return line != 0 && size_kb * 1024 / line <= 0xFF ? size_kb * 1024 / line : 0;
  return code;
}

// Ways from a 4-bit associativity code of 80000006h. A code that states no number (reserved, or
// deferring to 8000001Dh) gives 0. Fully associative means one set, so its ways are its lines, when
// they fit the 8-bit field.
uint32_t ways_of_l2_l3_code(uint32_t code, uint32_t size_kb, uint32_t line) {
  const AMD_ASSOCIATIVITY& a = amd_associativity(code);
  if (a.kind == Associativity::full) return ways_of_l1_field(0xFF, size_kb, line);
  return a.kind == Associativity::ways ? a.ways : 0;
}

// Processors whose extended cache leaves need a rule of their own, by vendor, display family, model
// and stepping. VIA's C3 of models 7 and 8 gives its L2 in 80000005h's layout. VIA's Nehemiah of
// stepping 1 states its 64 KB L2 as 65 KB with associativity code 0 (80000006h ECX 00410120h), an
// erratum the Linux kernel corrects; the later steppings state 64 KB and 16 ways (00408120h), as
// VIA's Nehemiah data sheet gives them. AMD's Magny-Cours (family 10h model 9, the Opteron 6100) is
// two dies in one package, without 8000001Eh to say so: 80000006h EDX states the L3 of both dies as
// one, while each die has its own half, shared by the die's own cores (AMD's Opteron 6100 product data;
// hwloc's record of an Opteron 6164 HE: 5 MiB, 48 ways, 6 cores).
enum class ExtendedRule : uint8_t { none, l2_in_l1_layout, l2_of_65_kb, l3_of_two_dies };
constexpr uint32_t kAnyStepping = 0x10;
struct EXTENDED_CACHE_RULE {
  Vendor vendor;
  uint32_t family, model, stepping;
  ExtendedRule rule;
};
constexpr EXTENDED_CACHE_RULE kExtendedCacheRules[] = {
    {Vendor::centaur, 0x06, 0x07, kAnyStepping, ExtendedRule::l2_in_l1_layout},
    {Vendor::centaur, 0x06, 0x08, kAnyStepping, ExtendedRule::l2_in_l1_layout},
    {Vendor::centaur, 0x06, 0x09, 0x1, ExtendedRule::l2_of_65_kb},
    {Vendor::amd, 0x10, 0x09, kAnyStepping, ExtendedRule::l3_of_two_dies},
};

ExtendedRule extended_rule(Vendor vendor, const SIGNATURE& sig) {
  for (const EXTENDED_CACHE_RULE& r : kExtendedCacheRules)
    if (r.vendor == vendor && r.family == sig.display_family && r.model == sig.display_model &&
        (r.stepping == kAnyStepping || r.stepping == sig.stepping))
      return r.rule;
  return ExtendedRule::none;
}

// Processors that differ only in the masked low id bits share one instance: the number of them among
// `all` in the instances that the processors of `own` lie in (their ids agree above the mask).
std::size_t count_sharers(const DWORD* own, uint32_t own_count, const DWORD* all, uint32_t all_count,
                          uint32_t mask) {
  if (own == nullptr || all == nullptr) return 0;
  std::vector<uint32_t> instances, sharers;
  for (uint32_t j = 0; j < own_count; ++j) {
    const uint32_t instance = static_cast<uint32_t>(own[j]) & ~mask;
    if (std::find(instances.begin(), instances.end(), instance) == instances.end()) instances.push_back(instance);
  }
  for (uint32_t j = 0; j < all_count; ++j) {
    const uint32_t id = static_cast<uint32_t>(all[j]);
    if (std::find(instances.begin(), instances.end(), id & ~mask) == instances.end()) continue;
    if (std::find(sharers.begin(), sharers.end(), id & mask) == sharers.end()) sharers.push_back(id & mask);
  }
  return sharers.size();
}

}  // namespace

void CPU_PKG::cache_share_with(const CPU_PKG& package) {
  sharing_package_ = &package;
  cache_set();
}

// Rows in leaf 4's layout (leaf 4 itself, or AMD's 8000001Dh): each replaces the first row of its
// level and type, whether leaf 2 or an earlier row wrote it. Returns whether any row was written.
// Leaf 4's EAX[25:14] + 1 is the size of an id range; 8000001Dh's is the number of processors that
// share the cache (`sharers_stated`), which also bounds the count when the ids of one instance do not
// fill an aligned range (twelve cores of two six-core dies numbered 0 to 11).
bool CPU_PKG::cache_deterministic(const REG32* rows, std::size_t count, bool sharers_stated) {
  const DWORD* ids = x2apic_valid() ? x2apic : apic;
  // A kind's caches may be shared with the package's other kinds: the sharers are counted among all
  // of the package's threads.
  const CPU_PKG& whole = sharing_package_ != nullptr ? *sharing_package_ : *this;
  const DWORD* all_ids = whole.x2apic_valid() ? whole.x2apic : whole.apic;
  bool wrote = false;
  for (std::size_t k = 0; k < count; ++k) {
    const REG32& r = rows[k];
    if (bits(r.eax, 3, 0) == kNullCache) break;
    const uint32_t type = bits(r.eax, 4, 0), level = bits(r.eax, 7, 5);
    const uint32_t ways = bits(r.ebx, 31, 22) + 1, partitions = bits(r.ebx, 21, 12) + 1;
    const uint32_t line = bits(r.ebx, 11, 0) + 1;
    const uint64_t sets = uint64_t{r.ecx} + 1;
    const uint32_t share_max = bits(r.eax, 25, 14) + 1;

    CACHE_INFO& c = target_row(cache, level, type);
    c.desc = 0xFF;
    c.type = static_cast<uint8_t>(type);
    c.level = static_cast<uint8_t>(level);
    // The fields can state more than a row holds: ways past 8 bits are unknown, not wrapped, and the
    // size is counted in 64 bits (one set's bytes reach 2^32); a size past the row's range is left 0.
    c.way = static_cast<uint8_t>(ways <= 0xFF ? ways : 0);
    const uint64_t set_bytes = uint64_t{partitions} * line * ways;
    const uint64_t size_kb = (set_bytes >> 10) * sets + (((set_bytes & 1023) * sets) >> 10);
    c.size = size_kb <= INT32_MAX ? static_cast<uint32_t>(size_kb) : 0;
    c.line = static_cast<uint16_t>(line);
    c.shareMax = static_cast<uint16_t>(share_max);
    c.idMask = static_cast<uint16_t>((1u << maskwidth(share_max)) - 1u);
    c.idvec = ids;

    const std::size_t sharers = count_sharers(ids, threadMax, all_ids, whole.threadMax, c.idMask);
    c.shareCount = static_cast<uint16_t>(sharers_stated ? std::min<std::size_t>(sharers, share_max) : sharers);
    wrote = true;
  }
  return wrote;
}

// Rows from 80000005h (L1 data in ECX, L1 instruction in EDX) and 80000006h (L2 in ECX, L3 in EDX), in
// the AMD manual's layout that VIA follows too. They state no sharing: L1 and L2 belong to one core,
// so its threads share them, and the L3 is shared by the whole package.
void CPU_PKG::cache_extended(Vendor vendor) {
  auto add = [&](CacheType type, uint32_t level, uint32_t size_kb, uint32_t ways, uint32_t line, uint32_t sharers) {
    if (size_kb == 0) return;  // no such cache
    CACHE_INFO& c = target_row(cache, level, type);
    c = CACHE_INFO{0xFF, type, static_cast<uint8_t>(level), static_cast<uint8_t>(ways), size_kb,
                   static_cast<uint16_t>(line), 0, static_cast<uint16_t>(sharers), 0, nullptr};
  };
  const uint32_t per_core = threads_per_core(*this);
  const REG32& l1 = cpuid80000000_tbl[5];
  for (const auto& [reg, type] : {std::pair{l1.ecx, kDataCache}, std::pair{l1.edx, kInstructionCache}}) {
    const uint32_t size = bits(reg, 31, 24), line = bits(reg, 7, 0);
    add(type, 1, size, ways_of_l1_field(bits(reg, 23, 16), size, line), line, per_core);
  }
  if (cpuid80000000_max <= 6) return;
  const REG32& l23 = cpuid80000000_tbl[6];
  const ExtendedRule rule = extended_rule(vendor, signature(cpuid_max > 1 ? cpuid_tbl[1].eax : 0));
  if (rule == ExtendedRule::l2_in_l1_layout) {
    const uint32_t size = bits(l23.ecx, 31, 24), line = bits(l23.ecx, 7, 0);
    add(kUnifiedCache, 2, size, ways_of_l1_field(bits(l23.ecx, 23, 16), size, line), line, per_core);
    return;
  }
  if (rule == ExtendedRule::l2_of_65_kb && bits(l23.ecx, 31, 16) == 65 && bits(l23.ecx, 15, 12) == 0) {
    add(kUnifiedCache, 2, 64, 16, bits(l23.ecx, 7, 0), per_core);
    return;
  }
  // Associativity code 0 means the cache is disabled or absent.
  if (bits(l23.ecx, 15, 12) != 0) {
    const uint32_t size = bits(l23.ecx, 31, 16), line = bits(l23.ecx, 7, 0);
    add(kUnifiedCache, 2, size, ways_of_l2_l3_code(bits(l23.ecx, 15, 12), size, line), line, per_core);
  }
  if (bits(l23.edx, 15, 12) != 0) {
    const uint32_t size = bits(l23.edx, 31, 18) * 512, line = bits(l23.edx, 7, 0);
    const uint32_t ways = ways_of_l2_l3_code(bits(l23.edx, 15, 12), size, line);
    if (rule == ExtendedRule::l3_of_two_dies)
      add(kUnifiedCache, 3, size / 2, ways / 2, line, std::max(1u, threadMax / 2));
    else
      add(kUnifiedCache, 3, size, ways, line, threadMax);
  }
}

// Whether 8000001Dh's rows are a whole enumeration: a dump that kept only its first rows (libcpuid's
// ext_cpuid holds sub-leaf 0 alone) stops before the levels that 80000006h states, and answers zeros
// past them as if the enumeration had ended there. Such rows are not a table.
bool CPU_PKG::enumeration_complete(const std::vector<REG32>& rows) const {
  if (cpuid80000000_max <= 6) return true;
  const REG32& l23 = cpuid80000000_tbl[6];
  const uint32_t stated = bits(l23.edx, 15, 12) != 0 ? 3 : bits(l23.ecx, 15, 12) != 0 ? 2 : 1;
  uint32_t enumerated = 0;
  for (const REG32& r : rows) {
    if (bits(r.eax, 4, 0) == kNullCache) break;
    enumerated = std::max(enumerated, bits(r.eax, 7, 5));
  }
  return enumerated >= stated;
}

void CPU_PKG::cache_set() {
  cache.clear();
  const VENDOR_RULES& rules = vendor_rules(*this);

  for (uint32_t r = 0; rules.leaf2 != Leaf2Meaning::none && r < cpuid2_max; ++r)
    for (uint8_t d : leaf2_descriptors(cpuid2_tbl[r]))
      if (const CACHE_INFO* e = cache_find(d)) cache.push_back(*e);

  bool deterministic = cache_deterministic(cpuid4_tbl, cpuid4_max, false);

  // AMD and Hygon answer zeros in leaf 4 and describe their caches in 8000001Dh instead, where their
  // rules say it is there.
  if (!deterministic && rules.enumeration != CacheEnumeration::leaf4_only) {
    const bool topology_extensions = cpuid80000000_max > 1 && bit(cpuid80000000_tbl[1].ecx, 22);
    if (rules.enumeration == CacheEnumeration::leaf8000001d || topology_extensions) {
      std::vector<REG32> rows;
      for (const LEAF_ROW& row : leaf_rows(0x8000001D)) rows.push_back(row.r);
      if (enumeration_complete(rows)) deterministic = cache_deterministic(rows.data(), rows.size(), true);
    }
  }
  // Without either, the extended leaves may describe the caches (not on Intel, whose 80000005h is
  // reserved).
  if (!deterministic && rules.extended_caches && cpuid80000000_max > 5) cache_extended(rules.vendor);

  // A trace cache belongs to one core, so all of that core's threads share it.
  for (CACHE_INFO& c : cache)
    if (c.type == kTraceCache) c.shareCount = static_cast<uint16_t>(threads_per_core(*this));

  // Stable, so rows of one level and type keep the order in which their sources gave them.
  std::stable_sort(cache.begin(), cache.end(),
                   [](const CACHE_INFO& a, const CACHE_INFO& b) { return sort_key(a) < sort_key(b); });
  cacheMax = static_cast<uint32_t>(cache.size());
}

std::span<const CACHE_INFO> CPU_PKG::cache_rows() const {
  return {cache.data(), std::min<std::size_t>(cacheMax, cache.size())};
}

const CACHE_INFO* first_cache(const CPU_PKG& pkg, uint8_t level, uint8_t type, uint8_t or_type) {
  for (const CACHE_INFO& row : pkg.cache_rows())
    if (row.level == level && (row.type == type || row.type == or_type)) return &row;
  return nullptr;
}

uint32_t cache_instances(const CPU_PKG& record, const CACHE_INFO& row, InstanceCount count) {
  if (row.type == kTraceCache) return record.coreMax;
  if (row.idvec != nullptr && (count == InstanceCount::by_ids || record.sharing_package() != nullptr)) {
    std::vector<uint32_t> seen;
    for (uint32_t j = 0; j < record.threadMax; ++j) {
      const uint32_t instance = cache_instance_of(row, j);
      if (std::find(seen.begin(), seen.end(), instance) == seen.end()) seen.push_back(instance);
    }
    return static_cast<uint32_t>(seen.size());
  }
  return row.shareCount == 0 ? 0 : record.threadMax / row.shareCount;
}

std::string cache_ways(const CACHE_INFO& row) { return row.way == 0 ? "?" : std::to_string(row.way); }
