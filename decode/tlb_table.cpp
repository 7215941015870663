// TLBs. Leaf 2's TLB and prefetch descriptors follow the SDM's table "Encoding of CPUID leaf 2
// descriptors"; leaf 18h its "Deterministic address translation parameters"; 80000005h, 80000006h
// and 80000019h the AMD APM appendix E (associativity codes of 80000006h as its table "L2/L3 cache
// and TLB associativity field encoding").
#include "decode/tlb_table.h"

#include "capture/amd_associativity.h"
#include "capture/cache_table.h"
#include "capture/recorded_rows.h"
#include "decode/feature_table.h"
#include <cstdio>
#include <span>

namespace {

constexpr uint8_t P4K = k4K, P2M = k2M, P4M = k4M, P1G = k1G, P2M4M = k2M | k4M;
constexpr uint8_t D = kDataTlb, I = kInstructionTlb, U = kUnifiedTlb;

constexpr TLB_DESC kTlbDescs[] = {
    {0x01, {1, I, P4K, 4, 32}, 0},
    {0x02, {1, I, P4M, 0, 2}, 0},
    {0x03, {1, D, P4K, 4, 64}, 0},
    {0x04, {1, D, P4M, 4, 8}, 0},
    {0x05, {1, D, P4M, 4, 32}, 0},
    {0x0B, {1, I, P4M, 4, 4}, 0},
    {0x4F, {1, I, P4K, kTlbWaysUnknown, 32}, 0},
    {0x50, {1, I, P4K | P2M4M, kTlbWaysUnknown, 64}, 0},
    {0x51, {1, I, P4K | P2M4M, kTlbWaysUnknown, 128}, 0},
    {0x52, {1, I, P4K | P2M4M, kTlbWaysUnknown, 256}, 0},
    {0x55, {1, I, P2M4M, 0, 7}, 0},
    {0x56, {1, D, P4M, 4, 16}, 0},
    {0x57, {1, D, P4K, 4, 16}, 0},
    {0x59, {1, D, P4K, 0, 16}, 0},
    {0x5A, {1, D, P2M4M, 4, 32}, 0},
    {0x5B, {1, D, P4K | P4M, kTlbWaysUnknown, 64}, 0},
    {0x5C, {1, D, P4K | P4M, kTlbWaysUnknown, 128}, 0},
    {0x5D, {1, D, P4K | P4M, kTlbWaysUnknown, 256}, 0},
    {0x61, {1, I, P4K, 0, 48}, 0},
    {0x63, {1, D, P2M4M, 4, 32}, 0},
    {0x63, {1, D, P1G, 4, 4}, 0},
    {0x64, {1, D, P4K, 4, 512}, 0},
    {0x6A, {1, D, P4K, 8, 64}, 0},
    {0x6B, {1, D, P4K, 8, 256}, 0},
    {0x6C, {1, D, P2M4M, 8, 128}, 0},
    {0x6D, {1, D, P1G, 0, 16}, 0},
    {0x76, {1, I, P2M4M, 0, 8}, 0},
    {0xA0, {1, D, P4K, 0, 32}, 0},
    {0xB0, {1, I, P4K, 4, 128}, 0},
    {0xB1, {1, I, P2M, 4, 8}, 0},
    {0xB1, {1, I, P4M, 4, 4}, 0},
    {0xB2, {1, I, P4K, 4, 64}, 0},
    {0xB3, {1, D, P4K, 4, 128}, 0},
    {0xB4, {1, D, P4K, 4, 256}, 0},
    {0xB5, {1, I, P4K, 8, 64}, 0},
    {0xB6, {1, I, P4K, 8, 128}, 0},
    {0xBA, {1, D, P4K, 4, 64}, 0},
    {0xC0, {1, D, P4K | P4M, 4, 8}, 0},
    {0xC1, {2, U, P4K | P2M, 8, 1024}, 0},
    {0xC2, {1, D, P4K | P2M, 4, 16}, 0},
    {0xC3, {2, U, P4K | P2M, 6, 1536}, 0},
    {0xC3, {2, U, P1G, 4, 16}, 0},
    {0xC4, {1, D, P2M4M, 4, 32}, 0},
    {0xCA, {2, U, P4K, 4, 512}, 0},
    {0xF0, {0, 0, 0, 0, 0}, 64},
    {0xF1, {0, 0, 0, 0, 0}, 128},
};

// Cyrix's and National Semiconductor's (the MediaGXm and Geode GX1 data books): 70h is the TLB that
// serves code and data alike.
constexpr TLB_DESC kCyrixTlbDescs[] = {
    {0x70, {1, U, P4K, 4, 32}, 0},
};

// Ways from an associativity code of 80000006h or 80000019h (0: fully associative); absent where the
// code states none.
uint16_t amd_ways(uint32_t code, bool& present) {
  const AMD_ASSOCIATIVITY& a = amd_associativity(code);
  present = a.kind == Associativity::ways || a.kind == Associativity::full;
  return a.kind == Associativity::ways ? a.ways : 0;
}

void add_amd(std::vector<TLB_INFO>& out, uint8_t level, uint8_t type, uint8_t pages, uint32_t code, uint32_t entries,
             bool encoded) {
  if (entries == 0) return;
  bool present = code != 0;
  uint16_t ways = 0;
  if (encoded) ways = amd_ways(code, present);
  else ways = code == 0xFF ? 0 : static_cast<uint16_t>(code);  // 80000005h states the ways, FFh full
  if (!present) return;
  out.push_back({level, type, pages, ways, entries});
}

void amd_tlbs(const CPU_PKG& pkg, std::vector<TLB_INFO>& out) {
  const auto ext = [&](uint32_t leaf) { return recorded_answer(pkg, leaf); };
  if (const std::optional<REG32> r = ext(0x80000005u)) {
    add_amd(out, 1, D, P4K, bits(r->ebx, 31, 24), bits(r->ebx, 23, 16), false);
    add_amd(out, 1, I, P4K, bits(r->ebx, 15, 8), bits(r->ebx, 7, 0), false);
    add_amd(out, 1, D, P2M4M, bits(r->eax, 31, 24), bits(r->eax, 23, 16), false);
    add_amd(out, 1, I, P2M4M, bits(r->eax, 15, 8), bits(r->eax, 7, 0), false);
  }
  if (const std::optional<REG32> r = ext(0x80000019u)) {
    add_amd(out, 1, D, P1G, bits(r->eax, 31, 28), bits(r->eax, 27, 16), true);
    add_amd(out, 1, I, P1G, bits(r->eax, 15, 12), bits(r->eax, 11, 0), true);
  }
  if (const std::optional<REG32> r = ext(0x80000006u)) {
    add_amd(out, 2, D, P4K, bits(r->ebx, 31, 28), bits(r->ebx, 27, 16), true);
    add_amd(out, 2, I, P4K, bits(r->ebx, 15, 12), bits(r->ebx, 11, 0), true);
    add_amd(out, 2, D, P2M4M, bits(r->eax, 31, 28), bits(r->eax, 27, 16), true);
    add_amd(out, 2, I, P2M4M, bits(r->eax, 15, 12), bits(r->eax, 11, 0), true);
  }
  if (const std::optional<REG32> r = ext(0x80000019u)) {
    add_amd(out, 2, D, P1G, bits(r->ebx, 31, 28), bits(r->ebx, 27, 16), true);
    add_amd(out, 2, I, P1G, bits(r->ebx, 15, 12), bits(r->ebx, 11, 0), true);
  }
}

// Leaf 18h: one TLB per sub-leaf whose type is not 0.
bool deterministic_tlbs(const CPU_PKG& pkg, std::vector<TLB_INFO>& out) {
  for (const LEAF_ROW& row : recorded_rows(pkg, 0x18)) {
    const REG32& r = row.r;
    const uint32_t type = bits(r.edx, 4, 0);
    if (type == 0 || type > 5) continue;
    const uint32_t ways = bits(r.ebx, 31, 16);
    const bool full = bit(r.edx, 8);
    const uint64_t entries = static_cast<uint64_t>(ways) * r.ecx;
    out.push_back({static_cast<uint8_t>(bits(r.edx, 7, 5)), static_cast<uint8_t>(type),
                   static_cast<uint8_t>(bits(r.ebx, 3, 0)), static_cast<uint16_t>(full ? 0 : ways),
                   static_cast<uint32_t>(entries > 0xFFFFFFFFu ? 0xFFFFFFFFu : entries)});
  }
  return !out.empty();
}

}  // namespace

std::vector<const TLB_DESC*> tlb_desc_find(Leaf2Meaning meaning, uint8_t desc) {
  std::vector<const TLB_DESC*> found;
  const std::span<const TLB_DESC> descs = meaning == Leaf2Meaning::cyrix ? std::span<const TLB_DESC>(kCyrixTlbDescs)
                                                                         : std::span<const TLB_DESC>(kTlbDescs);
  for (const TLB_DESC& d : descs)
    if (d.desc == desc) found.push_back(&d);
  return found;
}

// The TLBs of leaf 18h where it enumerates any; else those of the extended leaves, where the vendor
// states them there; else the leaf 2 descriptors, as the vendor means them.
std::vector<TLB_INFO> tlb_table(const CPU_PKG& pkg) {
  std::vector<TLB_INFO> out;
  const VENDOR_RULES& rules = vendor_rules(pkg);
  if (rules.vendor == Vendor::intel && deterministic_tlbs(pkg, out)) return out;
  if (rules.extended_caches) {
    amd_tlbs(pkg, out);
    if (!out.empty() || rules.leaf2 == Leaf2Meaning::none) return out;
  }
  if (rules.leaf2 == Leaf2Meaning::none) return out;
  for (const REG32& result : leaf2_results(pkg))
    for (uint8_t d : leaf2_descriptors(result))
      for (const TLB_DESC* t : tlb_desc_find(rules.leaf2, d))
        if (t->prefetch_bytes == 0) out.push_back(t->tlb);
  return out;
}

const char* tlb_type_name(uint32_t type) {
  switch (type) {
    case kDataTlb: return "Data TLB";
    case kInstructionTlb: return "Instruction TLB";
    case kUnifiedTlb: return "Unified TLB";
    case kLoadTlb: return "Load-only TLB";
    case kStoreTlb: return "Store-only TLB";
    default: return "null";
  }
}

std::string tlb_pages_text(uint8_t pages) {
  static const char* const names[] = {"4K", "2M", "4M", "1G"};
  std::string text;
  for (unsigned b = 0; b < 4; ++b)
    if (pages & (1u << b)) text += (text.empty() ? "" : "/") + std::string(names[b]);
  return text.empty() ? "-" : text;
}

std::string tlb_line(const TLB_INFO& t) {
  const std::string ways =
      t.ways == 0 ? "full" : (t.ways == kTlbWaysUnknown ? std::string("?") : std::to_string(t.ways)) + "way";
  char line[96];
  std::snprintf(line, sizeof line, "%-18s L%d %6s %4u entries pages %s", tlb_type_name(t.type), t.level,
                ways.c_str(), t.entries, tlb_pages_text(t.pages).c_str());
  return line;
}
