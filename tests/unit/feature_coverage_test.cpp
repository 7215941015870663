// Every feature bit another decoder names on the recorded machines is named by the report too: the
// Debian `cpuid` decoder's opinion of each machine's first processor, stored by
// scripts/peer_feature_bits.py in tests/data/peer/cpuid_feature_bits.txt, against our analysis.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "capture/cpu_sys.h"
#include "recording/recorded_machine.h"
#include "report/analysis.h"

namespace fs = std::filesystem;

namespace {

// Registers are stored as an index, 0 to 3 for eax, ebx, ecx, edx. The defaulted comparison goes
// leaf, sub, reg, bit, and it is what lets the struct be a set element and a map key.
struct BitKey {
  uint32_t leaf, sub, reg, bit;
  auto operator<=>(const BitKey&) const = default;
};

// The result is looked up in kLeftByDesign, so the two spellings must agree to the character: leaf
// and sub-leaf in lower-case hex without 0x, the bit in decimal. {0x8000000a, 0, 3, 9} gives
// "8000000a/0/edx 9".
std::string key_text(const BitKey& k) {
  static const char* const regs[] = {"eax", "ebx", "ecx", "edx"};
  std::ostringstream s;
  s << std::hex << k.leaf << '/' << k.sub << '/' << regs[k.reg] << ' ' << std::dec << k.bit;
  return s.str();
}

// What the peer names and we leave unnamed, decided from the manuals: "leaf/sub/reg bit" and why.
const std::map<std::string, std::string> kLeftByDesign = {
    {"8000000a/0/edx 9", "the AMD APM lists 8000000Ah EDX bit 9 as reserved; the peer's \"SSSE3/SSE5 opcode set "
                         "disable\" comes from no current manual (family 10h/14h parts: C-50, Phenom)"},
    {"c0000004/0/ebx 17", "C0000004h mirrors a VIA MSR (voltage transition in progress), a state, not a feature"},
};

// The peer's verdicts: per recording, the set bits it names, as "LEAF/SUB/REG=MASK" cells.
std::map<std::string, std::set<BitKey>> peer_named(const fs::path& file) {
  std::map<std::string, std::set<BitKey>> named;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream cells(line);
    std::string path, cell;
    cells >> path;
    // Indexing creates the entry at once, so a recording listed without any cells still counts as
    // a verdict.
    std::set<BitKey>& bits = named[path];
    while (cells >> cell) {
      uint32_t leaf = 0, sub = 0, mask = 0;
      char reg[4] = {};
      // The width 3 leaves room in reg[4] for the terminating NUL. A cell that does not yield all
      // four fields is skipped.
      if (std::sscanf(cell.c_str(), "%x/%x/%3[a-z]=%x", &leaf, &sub, reg, &mask) != 4) continue;
      // Each name is three letters long, so the position divided by 3 is the register index: "ecx"
      // is found at 6 and gives 2.
      const uint32_t r = std::string("eaxebxecxedx").find(reg) / 3;
      // The shift binds tighter than the &, so this tests bit b of the mask; a mask of 5 inserts
      // bits 0 and 2.
      for (uint32_t b = 0; b < 32; ++b)
        if (mask >> b & 1) bits.insert({leaf, sub, r, b});
    }
  }
  return named;
}

// The bits the analysis of package 0 names, from its blocks: a heading "    CPUID in EAX=0x%08X" (and
// " ECX=0x%08X"), register lines "\tEDX\t0x%08x", bit lines "\t\t%02d:text". Leaf 0Ah writes its EBX
// bits under the EAX line, without a line of their own.
std::map<BitKey, std::string> report_named(const std::string& report) {
  std::map<BitKey, std::string> named;
  const std::size_t start = report.find("  パッケージ 0\n");
  const std::size_t end = report.find("  パッケージ 1\n");
  // The heading of package 0 has to be present, because substr throws on a start of npos. With a
  // single package there is no second heading and the slice runs to the end of the report.
  std::istringstream in(report.substr(start, end == std::string::npos ? std::string::npos : end - start));
  static const std::regex heading(R"(^    CPUID in EAX=0x([0-9A-F]{8})(?: ECX=0x([0-9A-F]{8}))?$)");
  static const std::regex reg_line(R"(^\t(EAX|EBX|ECX|EDX)\t0x[0-9a-f]{8}$)");
  static const std::regex bit_line(R"(^\t\t([0-9]{2}):(.*)$)");
  // A reg of 4 means that no register line has been seen since the last heading; bit lines are
  // ignored in that state.
  uint32_t leaf = 0, sub = 0, reg = 4;
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    // Exactly four leading spaces mark a heading; deeper indentation does not end the current
    // block.
    if (line.rfind("    ", 0) == 0 && line.rfind("     ", 0) != 0) {
      reg = 4;
      // Some other heading closes the CPUID block. The leaf is set to FFFFFFFFh so that register
      // and bit lines below it are not credited to the leaf before.
      if (!std::regex_match(line, m, heading)) { leaf = 0xFFFFFFFFu; continue; }
      leaf = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
      sub = m[2].matched ? static_cast<uint32_t>(std::stoul(m[2], nullptr, 16)) : 0;
    } else if (std::regex_match(line, m, reg_line)) {
      reg = static_cast<uint32_t>(std::string("EAXEBXECXEDX").find(m[1]) / 3);
    } else if (std::regex_match(line, m, bit_line) && reg < 4) {
      const uint32_t r = leaf == 10 && reg == 0 ? 1 : reg;
      // stoul reads base 10 by default, so "08" and "09" are 8 and 9, not broken octal.
      named[{leaf, sub, r, static_cast<uint32_t>(std::stoul(m[1]))}] = m[2];
    }
  }
  return named;
}

TEST(FeatureCoverage, TheReportNamesEveryBitThePeerNamesOnTheCorpus) {
  const fs::path corpus = LEAFSCOPE_FIXTURES;
  const fs::path peer = fs::path(LEAFSCOPE_TESTDATA) / "peer" / "cpuid_feature_bits.txt";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no fixtures at " << corpus;
  const auto verdicts = peer_named(peer);
  // An absent or cut-down peer file must fail here, since with no verdicts the loop would load
  // nothing and the test would end as skipped.
  ASSERT_GT(verdicts.size(), 500u) << peer;

  std::size_t total = 0, named = 0, machines = 0;
  std::map<std::string, std::vector<std::string>> left;  // "leaf/sub/reg bit" -> recordings
  for (const auto& [path, bits] : verdicts) {
    const fs::path raw = corpus / path;
    if (!fs::exists(raw)) continue;
    ++machines;
    RecordedMachine m = RecordedMachine::load(raw.string());
    CPU_SYS sys;
    capture_system(sys, m);
    std::string report;
    print_analysis(sys, report);
    const auto ours = report_named(report);
    for (const BitKey& k : bits) {
      // Bits are counted per recording: one bit set on 40 machines adds 40 to the total.
      ++total;
      const auto it = ours.find(k);
      // A line that merely calls the bit reserved, in either language, does not count as naming
      // it.
      if (it != ours.end() && it->second != "Reserved" && it->second != "予約済み") ++named;
      else left[key_text(k)].push_back(path);
    }
  }
  // This also comes before the division below, which would have a total of 0.
  if (machines == 0) GTEST_SKIP() << "the corpus at " << corpus << " holds none of the recordings";
  const double share = 100.0 * static_cast<double>(named) / static_cast<double>(total);
  std::ostringstream what;
  for (const auto& [k, paths] : left) {
    const auto why = kLeftByDesign.find(k);
    what << "  " << k << " on " << paths.size() << " recordings: "
         << (why != kLeftByDesign.end() ? why->second : "UNEXPLAINED") << "\n";
    // One unexplained bit fails the test however high the share is. Explained bits pass here but
    // still lower the share, so the limit of 99 below also caps how much the exceptions may cover.
    EXPECT_NE(why, kLeftByDesign.end()) << k << " is named by the peer, not by the report, on " << paths.size()
                                        << " recordings, e.g. " << paths.front();
  }
  std::cout << "named " << named << " of " << total << " set bits the peer names on " << machines
            << " recordings (" << std::fixed << std::setprecision(2) << share << " %); left:\n"
            << what.str();
  EXPECT_GE(share, 99.0);
}

}  // namespace
