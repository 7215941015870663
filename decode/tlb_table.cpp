// TLBs. Leaf 2's descriptors are capture/leaf2_table.cpp's; leaf 18h follows the SDM's "Deterministic address translation parameters"; 80000005h, 80000006h
// and 80000019h the AMD APM appendix E (associativity codes of 80000006h as its table "L2/L3 cache
// and TLB associativity field encoding").
#include "decode/tlb_table.h"

#include "capture/amd_associativity.h"
#include "capture/cache_table.h"
#include "capture/recorded_rows.h"
#include "decode/feature_table.h"
#include <cstdio>

namespace {

constexpr uint8_t P4K = k4K, P1G = k1G, P2M4M = k2M | k4M;
constexpr uint8_t D = kDataTlb, I = kInstructionTlb;

// Ways from an associativity code of 80000006h or 80000019h (0: fully associative); absent where the
// code states none.
uint16_t amd_ways(uint32_t code, bool& present) {
  const AMD_ASSOCIATIVITY& a = amd_associativity(code);
  present = a.kind == Associativity::ways || a.kind == Associativity::full;
  return a.kind == Associativity::ways ? a.ways : 0;
}

// Appends one TLB unless its entry count is 0 or its associativity says it is absent. `encoded`
// tells whether `code` is a four-bit associativity code or a plain number of ways.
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
    // Each register holds the data TLB in its upper half and the instruction TLB in its lower
    // half, with the ways above the entries. An EBX of FF40FF40h gives two fully associative TLBs
    // of 64 entries.
    add_amd(out, 1, D, P4K, bits(r->ebx, 31, 24), bits(r->ebx, 23, 16), false);
    add_amd(out, 1, I, P4K, bits(r->ebx, 15, 8), bits(r->ebx, 7, 0), false);
    add_amd(out, 1, D, P2M4M, bits(r->eax, 31, 24), bits(r->eax, 23, 16), false);
    add_amd(out, 1, I, P2M4M, bits(r->eax, 15, 8), bits(r->eax, 7, 0), false);
  }
  // This leaf is read twice, EAX here for level 1 and EBX at the end for level 2, so that all
  // level 1 rows come before the level 2 rows.
  if (const std::optional<REG32> r = ext(0x80000019u)) {
    add_amd(out, 1, D, P1G, bits(r->eax, 31, 28), bits(r->eax, 27, 16), true);
    add_amd(out, 1, I, P1G, bits(r->eax, 15, 12), bits(r->eax, 11, 0), true);
  }
  // Here a half is a four-bit code above a twelve-bit count: 6800h is code 6, 8 ways, with 2048
  // entries.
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
    // Types above 5 are skipped as well, since tlb_type_name has no name for them.
    if (type == 0 || type > 5) continue;
    const uint32_t ways = bits(r.ebx, 31, 16);
    const bool full = bit(r.edx, 8);
    // ECX holds the number of sets, so 8 ways and 128 sets make 1024 entries. The product is taken
    // from the reported ways even for a fully associative TLB, whose ways are stored as 0
    // afterwards. It is computed in 64 bits and capped when stored, so it cannot wrap.
    const uint64_t entries = static_cast<uint64_t>(ways) * r.ecx;
    out.push_back({static_cast<uint8_t>(bits(r.edx, 7, 5)), static_cast<uint8_t>(type),
                   static_cast<uint8_t>(bits(r.ebx, 3, 0)), static_cast<uint16_t>(full ? 0 : ways),
                   static_cast<uint32_t>(entries > 0xFFFFFFFFu ? 0xFFFFFFFFu : entries)});
  }
  // The result speaks for leaf 18h only if `out` was empty on entry, as it is in tlb_table.
  return !out.empty();
}

}  // namespace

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
      if (const LEAF2_DESCRIPTOR* row = leaf2_descriptor(rules.leaf2, d))
        for (const TLB_INFO& t : row->tlb)
          if (t.entries != 0) out.push_back(t);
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

// Bit 0 stands for 4K and bit 3 for 1G, the layout that leaf 18h reports and deterministic_tlbs
// copies unchanged. A value of 6 gives "2M/4M", and no bits give "-".
std::string tlb_pages_text(uint8_t pages) {
  static const char* const names[] = {"4K", "2M", "4M", "1G"};
  std::string text;
  for (unsigned b = 0; b < 4; ++b)
    if (pages & (1u << b)) text += (text.empty() ? "" : "/") + std::string(names[b]);
  return text.empty() ? "-" : text;
}

std::string tlb_line(const TLB_INFO& t) {
  // The suffix is added to both the number and the question mark, giving "8way" or "?way", but not
  // to "full".
  const std::string ways =
      t.ways == 0 ? "full" : (t.ways == kTlbWaysUnknown ? std::string("?") : std::to_string(t.ways)) + "way";
  // The longest line these fields can produce is 69 characters, so it fits. A longer name or a new
  // column must keep within the buffer, or snprintf cuts the text.
  char line[96];
  std::snprintf(line, sizeof line, "%-18s L%d %6s %4u entries pages %s", tlb_type_name(t.type), t.level,
                ways.c_str(), t.entries, tlb_pages_text(t.pages).c_str());
  return line;
}
