// The hand-typed tables of leaf 2's descriptors and of AMD's associativity codes against another
// decoder: the Debian `cpuid` decoder's words for every descriptor and every code, stored by
// scripts/peer_cache_tables.py in tests/data/peer. Where the peer states nothing, or otherwise than
// the manual, the case is written here from the manual with its reason.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <span>
#include <regex>
#include <string>
#include <vector>

#include "cache_records.h"
#include "capture/amd_associativity.h"
#include "capture/cache_table.h"
#include "capture/leaf2_table.h"
#include "decode/tlb_table.h"

namespace {

// descriptor -> the peer's lines for it, in its order.
std::map<int, std::vector<std::string>> peer_lines(const char* name) {
  std::map<int, std::vector<std::string>> lines;
  std::ifstream in(std::string(LEAFSCOPE_TESTDATA) + "/peer/" + name);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    lines[std::stoi(line.substr(0, tab), nullptr, 16)].push_back(line.substr(tab + 1));
  }
  return lines;
}

std::string pages_text(const std::string& pages) {
  std::string text;
  for (const char* p : {"4K", "2M", "4M", "1G"})
    if (pages.find(p) != std::string::npos) text += (text.empty() ? "" : "/") + std::string(p);
  return text;
}

// The peer's line in one form with ours: "L2 unified 256K 8-way 64B", "data TLB 4K 4-way 64",
// "unified TLB L2 4K/2M 8-way 1024", "prefetch 64", "none"; the line itself where it is none of them.
std::string peer_form(const std::string& line) {
  std::smatch m;
  static const std::regex cache(R"(^L(\d) (data |instruction )?cache: ([\d.]+)([KM])[^,]*, (\d+)-way, (?:sectored, )?(\d+)[- ]byte lines$)");
  static const std::regex trace(R"(^Trace cache: (\d+)K-uop, (\d+)-way$)");
  static const std::regex tlb(R"(^(instruction |data |L1 data |micro-data |L2 )?TLB: ([^,]*), (?:(\d+)-way, |(fully), )?(\d+) entries$)");
  static const std::regex prefetch(R"(^(\d+) byte prefetching$)");
  if (line == "No L2 cache") return "none";
  if (std::regex_match(line, m, cache)) {
    const double size = std::stod(m[3]) * (m[4] == "M" ? 1024 : 1);
    const std::string type = m[2] == "data " ? "data" : m[2] == "instruction " ? "instruction" : "unified";
    return "L" + m[1].str() + " " + type + " " + std::to_string(static_cast<int>(size)) + "K " + m[5].str() + "-way " +
           m[6].str() + "B";
  }
  if (std::regex_match(line, m, trace)) return "L1 trace " + m[1].str() + "K " + m[2].str() + "-way";
  if (std::regex_match(line, m, tlb)) {
    const std::string kind = m[1].str();
    const std::string type = kind == "instruction " ? "instruction TLB"
                             : kind == "L2 "        ? "unified TLB L2"
                             : kind.empty()         ? "unified TLB"
                                                    : "data TLB";
    const std::string ways = m[3].matched ? m[3].str() + "-way" : m[4].matched ? "full" : "?";
    return type + " " + pages_text(m[2]) + " " + ways + " " + m[5].str();
  }
  if (std::regex_match(line, m, prefetch)) return "prefetch " + m[1].str();
  return line;
}

std::vector<std::string> our_forms(const CPU_PKG& pkg, Leaf2Meaning meaning, uint8_t d) {
  std::vector<std::string> forms;
  if (const CACHE_INFO* c = pkg.cache_find(d)) {
    if (c->type == kNullCache) {
      forms.push_back("none");
    } else if (c->type == kTraceCache) {
      // A trace cache's size counts thousands of micro-ops and it states no line: the table holds 1.
      forms.push_back("L" + std::to_string(c->level) + " trace " + std::to_string(c->size) + "K " +
                      std::to_string(c->way) + "-way" + (c->line != 1 ? " " + std::to_string(c->line) + "B" : ""));
    } else {
      const char* type = c->type == kDataCache ? "data" : c->type == kInstructionCache ? "instruction" : "unified";
      forms.push_back("L" + std::to_string(c->level) + " " + type + " " + std::to_string(c->size) + "K " +
                      std::to_string(c->way) + "-way " + std::to_string(c->line) + "B");
    }
  }
  const LEAF2_DESCRIPTOR* row = leaf2_descriptor(meaning, d);
  for (const TLB_INFO& i : row != nullptr ? std::span<const TLB_INFO>(row->tlb) : std::span<const TLB_INFO>()) {
    if (i.entries == 0) continue;
    // The peer names a level only for the second-level TLBs: every other is of level 1.
    const std::string type = std::string(i.type == kInstructionTlb ? "instruction TLB"
                                         : i.type == kDataTlb      ? "data TLB"
                                                                   : "unified TLB") +
                             (i.level != 1 ? " L" + std::to_string(i.level) : "");
    const std::string ways = i.ways == 0 ? "full" : i.ways == kTlbWaysUnknown ? "?" : std::to_string(i.ways) + "-way";
    forms.push_back(type + " " + tlb_pages_text(i.pages) + " " + ways + " " + std::to_string(i.entries));
  }
  if (row != nullptr && row->prefetch_bytes != 0) forms.push_back("prefetch " + std::to_string(row->prefetch_bytes));
  return forms;
}

std::string joined(const std::vector<std::string>& forms) {
  std::string text;
  for (const std::string& f : forms) text += (text.empty() ? "" : " | ") + f;
  return text.empty() ? "-" : text;
}

// Where the tables and the peer part, and why.
struct Decided {
  int desc;
  const char* why;
};

TEST(Leaf2Table, EveryDescriptorMeansWhatThePeerSays) {
  const Decided decided[] = {
      {0x02, "the SDM: 02h's 2 entries are fully associative; the peer says 4 ways"},
      {0x10, "a cache of IA-64 processors; the SDM's table for IA-32 and Intel 64 has no 10h"},
      {0x15, "a cache of IA-64 processors; not in the SDM's table"},
      {0x1A, "a cache of IA-64 processors; not in the SDM's table"},
      {0x1D, "the report's cache table predates 1Dh (an L2 of 128 KB, 2 ways)"},
      {0x24, "the report's cache table predates 24h (an L2 of 1 MB, 16 ways)"},
      {0x30, "the SDM: 30h is a level 1 instruction cache; the peer says L1 cache"},
      {0x3A, "an L2 of older manuals that the report's cache table never held"},
      {0x3C, "an L2 of older manuals that the report's cache table never held"},
      {0x3D, "an L2 of older manuals that the report's cache table never held"},
      {0x3E, "an L2 of older manuals that the report's cache table never held"},
      {0x59, "the SDM: 59h's 16 entries are fully associative; the peer states no ways"},
      {0x61, "the SDM: 61h's 48 entries are fully associative; the peer states no ways"},
      {0x73, "a trace cache of older manuals that the report's cache table never held"},
      {0x77, "a cache of IA-64 processors; not in the SDM's table"},
      {0x7E, "a cache of IA-64 processors; not in the SDM's table"},
      {0x88, "a cache of IA-64 processors; not in the SDM's table"},
      {0x89, "a cache of IA-64 processors; not in the SDM's table"},
      {0x8A, "a cache of IA-64 processors; not in the SDM's table"},
      {0x8D, "a cache of IA-64 processors; not in the SDM's table"},
      {0x90, "a TLB of IA-64 processors; not in the SDM's table"},
      {0x96, "a TLB of IA-64 processors; not in the SDM's table"},
      {0x9B, "a TLB of IA-64 processors; not in the SDM's table"},
      {0xB1, "the SDM: 2 MB pages 8 entries or 4 MB pages 4 entries, 4 ways; two rows"},
      {0xC3, "the SDM: also 1 GB pages, 4 ways, 16 entries, which the peer leaves out"},
      {0xFE, "leaf 18h states the TLBs; no entry of its own"},
      {0xFF, "leaf 4 states the caches; no entry of its own"},
  };
  cache_test::Shape s;
  s.signature = 0x000006F6;  // the peer's recording: 49h is an L2 there
  const auto pkg = cache_test::package(s);
  const auto peer = peer_lines("cpuid_leaf2_intel.txt");
  ASSERT_GT(peer.size(), 100u) << "no peer data";
  std::map<int, const Decided*> by_desc;
  for (const Decided& d : decided) by_desc[d.desc] = &d;
  for (int d = 1; d < 256; ++d) {
    std::vector<std::string> theirs;
    if (const auto it = peer.find(d); it != peer.end())
      for (const std::string& line : it->second) theirs.push_back(peer_form(line));
    const std::string ours = joined(our_forms(*pkg, Leaf2Meaning::intel, static_cast<uint8_t>(d)));
    const auto known = by_desc.find(d);
    if (known == by_desc.end()) {
      EXPECT_EQ(ours, joined(theirs)) << "descriptor " << std::hex << d;
    } else {
      EXPECT_NE(ours, joined(theirs)) << "descriptor " << std::hex << d << " now agrees: " << known->second->why;
    }
  }
  // The cases the peer cannot settle, from the SDM's table "Encoding of CPUID leaf 2 descriptors".
  const std::pair<int, const char*> manual[] = {
      {0x02, "instruction TLB 4M full 2"},
      {0x30, "L1 instruction 32K 8-way 64B"},
      {0x59, "data TLB 4K full 16"},
      {0x61, "instruction TLB 4K full 48"},
      {0xB1, "instruction TLB 2M 4-way 8 | instruction TLB 4M 4-way 4"},
      {0xC3, "unified TLB L2 4K/2M 6-way 1536 | unified TLB L2 1G 4-way 16"},
      {0xFF, "-"},
  };
  for (const auto& [d, expected] : manual)
    EXPECT_EQ(joined(our_forms(*pkg, Leaf2Meaning::intel, static_cast<uint8_t>(d))), expected)
        << "descriptor " << std::hex << d;
  // 49h means a level 3 cache on the Pentium 4 of model 6 alone.
  s.signature = 0x00000F64;
  EXPECT_EQ(joined(our_forms(*cache_test::package(s), Leaf2Meaning::intel, 0x49)), "L3 unified 4096K 16-way 64B");
}

TEST(Leaf2Table, CyrixDescriptorsMeanWhatThePeerSays) {
  // The peer reads a Cyrix leaf 2 with Intel's table but for the descriptors Cyrix defines itself;
  // those are Cyrix's own rows, and Cyrix documents no other.
  const auto intel = peer_lines("cpuid_leaf2_intel.txt"), cyrix = peer_lines("cpuid_leaf2_cyrix.txt");
  ASSERT_GT(cyrix.size(), 100u) << "no peer data";
  cache_test::Shape s;
  s.signature = 0x00000540;
  s.vendor = {0, 0x69727943, 0x64616574, 0x736e4978};  // CyrixInstead
  const auto pkg = cache_test::package(s);
  int own = 0;
  for (int d = 1; d < 256; ++d) {
    const auto it = cyrix.find(d);
    const auto same = intel.find(d);
    std::vector<std::string> theirs;
    if (it != cyrix.end() && (same == intel.end() || same->second != it->second)) {
      ++own;
      for (const std::string& line : it->second)
        if (line.find('?') == std::string::npos) theirs.push_back(peer_form(line));  // "Cyrix-specific: ?"
    }
    EXPECT_EQ(joined(our_forms(*pkg, Leaf2Meaning::cyrix, static_cast<uint8_t>(d))), joined(theirs))
        << "descriptor " << std::hex << d;
  }
  EXPECT_GE(own, 2);
}

TEST(AmdAssociativity, EveryCodeMeansWhatThePeerSays) {
  std::ifstream in(std::string(LEAFSCOPE_TESTDATA) + "/peer/cpuid_associativity.txt");
  std::string line;
  int codes = 0;
  std::smatch m;
  while (std::getline(in, line)) {
    const uint32_t code = static_cast<uint32_t>(std::stoi(line.substr(0, line.find('\t')), nullptr, 16));
    const std::string text = line.substr(line.find('\t') + 1);
    const AMD_ASSOCIATIVITY& a = amd_associativity(code);
    ++codes;
    EXPECT_EQ(a.code, code);
    std::string ours = a.kind == Associativity::off    ? "off"
                       : a.kind == Associativity::full ? "full"
                       : a.kind == Associativity::ways ? std::to_string(a.ways) + " ways"
                                                       : "unstated";
    std::string theirs;
    // Later editions of the APM give ranges ("4 to 5-way"): the code's number is the range's first.
    if (std::regex_search(text, m, std::regex(R"(^(\d+)(?: to \d+| or more)?-way)"))) theirs = m[1].str() + " ways";
    else if (text.starts_with("direct mapped")) theirs = "1 ways";
    else if (text.starts_with("full")) theirs = "full";
    else if (text.starts_with("L2 off")) theirs = "off";
    // The peer states nothing for 7 (reserved) and 9 (the fields are 8000001Dh's).
    else if (code == 7 || code == 9) theirs = "unstated";
    EXPECT_EQ(ours, theirs) << "code " << code << ": " << text;
  }
  EXPECT_EQ(codes, 16);
}

}  // namespace
