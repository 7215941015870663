// The feature name tables and the one-line feature summary.
#include <filesystem>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "cache_records.h"
#include "decode/feature_names.h"
#include "decode/feature_summary.h"
#include "decode/feature_table.h"

namespace {

using cache_test::package;
using cache_test::Shape;

// Row i must hold bit 31 - i, so row 0 is bit 31 and row 31 is bit 0. A row dropped or swapped
// while editing a table shows up here as a bit number that no longer fits its place.
TEST(FeatureNames, EveryTableHasARowPerBitFromTheTopDown) {
  const struct {
    const char* name;
    // A reference to an array of 32 keeps the length in the type: a table of another length would
    // not compile here, and std::size still works on it.
    const BIT_NAME (&table)[32];
  } tables[] = {{"cpuid1_edx_names", cpuid1_edx_names},
                {"cpuid1_ecx_names", cpuid1_ecx_names},
                {"cpuid7_ebx_names", cpuid7_ebx_names},
                {"cpuid7_ecx_names", cpuid7_ecx_names},
                {"cpuid10_ebx_names", cpuid10_ebx_names}};
  for (const auto& t : tables) {
    ASSERT_EQ(std::size(t.table), 32u) << t.name;
    for (unsigned i = 0; i < 32; ++i) {
      EXPECT_EQ(t.table[i].bit, 31 - i) << t.name << " row " << i;
      EXPECT_NE(t.table[i].text, nullptr) << t.name << " row " << i;
    }
  }
  // The level types run the other way from the bit tables: row 0 is type 0, counting up.
  ASSERT_EQ(std::size(cpuid11_type_names), 3u);
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(cpuid11_type_names[i].bit, i);
}

// One lookup and the exact text it must give. Spelling, double spaces and trailing spaces all
// count, because the texts are compared whole.
struct NameCase {
  const BIT_NAME (&table)[32];
  uint32_t bit;
  const char* expected;
};

TEST(FeatureNames, TheOddTexts) {
  const NameCase cases[] = {
      {cpuid1_edx_names, 30, "予約済み"},
      {cpuid1_edx_names, 20, "予約済み"},
      {cpuid1_edx_names, 19, "CFLUSH命令 "},  // trailing space
      {cpuid1_edx_names, 16, "ベージ属性テーブル"},
      {cpuid1_edx_names, 5, "RDMSR命令、WRMSR命令 "},
      {cpuid1_edx_names, 0, "オンチップFPU"},
      {cpuid1_edx_names, 31, "ペンディングブレークイネーブル"},
      {cpuid1_ecx_names, 31, "予約済み"},
      {cpuid1_ecx_names, 26, "XSAVW/XSTOR States"},
      {cpuid1_ecx_names, 22, "MOVBE命令 "},
      {cpuid1_ecx_names, 9, "ストリーミングSIMD拡張命令3(SSSE3)"},
      {cpuid1_ecx_names, 0, "ストリーミングSIMD拡張命令3"},
      {cpuid7_ebx_names, 10, "INVPCID"},  // the manuals' name; PCID is leaf 1 ECX bit 17
      {cpuid7_ebx_names, 5, "AVX2  instructions"},  // double space
      {cpuid7_ebx_names, 1, "IA32_TSC_ADJUST MSR."},
      {cpuid7_ebx_names, 24, "Reserved"},
      {cpuid7_ebx_names, 2, "Reserved"},
      {cpuid7_ebx_names, 31, "AVX512VL"},
      {cpuid7_ecx_names, 0, "PREFETCHWT1"},
      {cpuid7_ecx_names, 1, "AVX512VBMI"},
      {cpuid10_ebx_names, 0, "core cycles event unavailable"},
      {cpuid10_ebx_names, 6, "branch mispredicts retired event unavailable"},
      {cpuid10_ebx_names, 7, "Reserved"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(std::string(bit_name(c.table, c.bit)), c.expected) << "bit " << c.bit;

  for (uint32_t b = 2; b < 32; ++b) EXPECT_EQ(std::string(bit_name(cpuid7_ecx_names, b)), "Reserved") << "bit " << b;
  for (uint32_t b = 7; b < 32; ++b) EXPECT_EQ(std::string(bit_name(cpuid10_ebx_names, b)), "Reserved") << "bit " << b;
}

TEST(FeatureNames, LevelTypes) {
  // The values 3, 5 and 255 lie past the three rows of the type table, so they check that the
  // lookup falls back to a text for numbers with no row.
  const std::vector<std::string> names = {level_type_name(0), level_type_name(1), level_type_name(2),
                                          level_type_name(3), level_type_name(5), level_type_name(255)};
  // Leaf 0Bh defines types 0 to 2 only; the rest are reserved there (3 to 5 name levels of leaf 1Fh).
  EXPECT_EQ(names, (std::vector<std::string>{"invalid", "SMT", "Core", "Reserved", "Reserved", "Reserved"}));
}

TEST(FeatureTable, RowsInSummaryOrderEndedByANullName) {
  ASSERT_EQ(std::size(feature_tbl), 18u);
  const FEATURE_BIT& end = feature_tbl[17];
  EXPECT_EQ(end.name, nullptr);
  EXPECT_EQ(end.flag, nullptr);
  std::set<std::string> names;
  for (std::size_t i = 0; i < 17; ++i) {
    ASSERT_NE(feature_tbl[i].name, nullptr) << i;
    EXPECT_TRUE(names.insert(feature_tbl[i].name).second) << feature_tbl[i].name;
    // Each word stands for a bit the feature table names.
    EXPECT_NE(feature_row(feature_tbl[i].flag), nullptr) << feature_tbl[i].name;
  }
}

// A package with every bit of the summary set, leaf 7 and 80000001h included.
Shape every_feature() {
  Shape s;
  // EDX 23, 25 and 26 are MMX, SSE and SSE2. In ECX below, in the order written: SSE3, SSSE3,
  // SSE4.1, SSE4.2, AVX, AESNI, FMA and VT-X.
  s.leaf1_edx = (1u << 23) | (1u << 25) | (1u << 26);
  s.leaf1_ecx = (1u << 0) | (1u << 9) | (1u << 19) | (1u << 20) | (1u << 28) | (1u << 25) | (1u << 12) | (1u << 5);
  s.basic[6] = {1u << 1, 0, 0, 0};
  // The bits are in EBX: 5 is AVX2, 19 is ADCX & ADOX, 14 is MPX.
  s.leaf7 = {{0, (1u << 5) | (1u << 19) | (1u << 14), 0, 0}};
  // The first row answers 80000000h and states 80000001h as the highest extended leaf, which
  // brings the second row into range. That row's EDX bits 29 and 20 are EM64T and NX/XD-bit.
  s.extended = {{0x80000001u, 0, 0, 0}, {0, 0, 0, (1u << 29) | (1u << 20)}};
  return s;
}

TEST(FeatureSummary, EveryFeatureMakesThe106CharacterLine) {
  const std::string summary = print_features(*package(every_feature()));
  EXPECT_EQ(summary,
            "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AVX AVX2 AESNI FMA ADCX & ADOX MPX EM64T Turbo Boost VT-X NX/XD-bit ");
  // The count includes the space that follows each name, the last one too.
  EXPECT_EQ(summary.size(), 106u);
}

TEST(FeatureSummary, LeavesBeyondTheHighestAreAbsent) {
  struct Case {
    const char* what;
    uint32_t highest_basic, highest_extended;
    const char* expected;
  };
  // Each feature goes with the leaf that reports it: leaf 7 drops out at a highest leaf of 6, and
  // leaf 6 with Turbo Boost at 5. In the last case 00000004h is below 80000001h, so no extended
  // leaf counts.
  const Case cases[] = {
      {"highest basic leaf 6: no AVX2, ADCX & ADOX, MPX", 6, 0x80000001u,
       "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AVX AESNI FMA EM64T Turbo Boost VT-X NX/XD-bit "},
      {"highest basic leaf 5: no Turbo Boost either", 5, 0x80000001u,
       "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AVX AESNI FMA EM64T VT-X NX/XD-bit "},
      {"highest extended leaf 80000000h: no EM64T, NX/XD-bit", 7, 0x80000000u,
       "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AVX AVX2 AESNI FMA ADCX & ADOX MPX Turbo Boost VT-X "},
      {"80000000h answering a basic leaf number", 7, 0x00000004u,
       "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AVX AVX2 AESNI FMA ADCX & ADOX MPX Turbo Boost VT-X "},
  };
  for (const Case& c : cases) {
    // The rows stay recorded; only the highest leaves that leaf 0 and 80000000h state are lowered.
    Shape s = every_feature();
    s.highest = 7;
    const auto pkg = package(s);
    pkg->cpuid_tbl[0].eax = c.highest_basic;
    pkg->cpuid80000000_tbl[0].eax = c.highest_extended;
    EXPECT_EQ(print_features(*pkg), c.expected) << c.what;
  }
}

TEST(FeatureSummary, NoBitsNoText) {
  Shape s;
  s.basic[6] = {0, 0, 0, 0};
  s.leaf7 = {{0, 0, 0, 0}};
  s.extended = {{0x80000008u, 0, 0, 0}, {0, 0, 0, 0}};
  EXPECT_EQ(print_features(*package(s)), "");
  EXPECT_EQ(print_features(*package(Shape{})), "") << "a package with no extended leaves";
}

TEST(FeatureSummary, OnlyLeaf7SubLeaf0Counts) {
  Shape s;
  // Sub-leaf 0 states that sub-leaf 1 exists but sets no feature bit. Sub-leaf 1 has EBX bits 5,
  // 14 and 19 set, so reading it as sub-leaf 0 would print AVX2, MPX and ADCX & ADOX.
  s.leaf7 = {{1, 0, 0, 0}, {0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};
  EXPECT_EQ(print_features(*package(s)), "");
}

// libcpuid's flag names for the summary's bits; Turbo Boost and MPX are not among its flags.
const std::pair<const char*, std::vector<const char*>> kFlagOf[] = {
    {"MMX", {"mmx"}},     {"SSE", {"sse"}},       {"SSE2", {"sse2"}},          {"SSE3", {"pni"}},
    {"SSSE3", {"ssse3"}}, {"SSE4.1", {"sse4_1"}}, {"SSE4.2", {"sse4_2"}},      {"AVX", {"avx"}},
    {"AVX2", {"avx2"}},   {"AESNI", {"aes"}},     {"FMA", {"fma3"}},           {"ADCX & ADOX", {"adx"}},
    {"EM64T", {"lm"}},    {"VT-X", {"vmx"}},      {"NX/XD-bit", {"xd", "nx"}},
};

// The summary of a machine in libcpuid's words, and libcpuid's own flags in the same words.
// libcpuid decodes VMX and XD for Intel and AMD only; on VIA and Zhaoxin the registers set leaf 1
// ECX bit 5 and 80000001h EDX bit 20 (e.g. via-nano-processor: ECX 008863a9, EDX 20100800) while its
// flags leave them out, so those two names are not compared there.
std::pair<std::string, std::string> summary_and_flags(const std::string& raw, const std::string& flags,
                                                      bool vmx_xd_decoded) {
  const auto sys = cache_test::capture(raw);
  // The leading space lets every name be searched for with a space on both sides, so " SSE " is
  // not found in "SSE2 " or "SSSE3 ".
  const std::string summary = " " + print_features(*sys->pkg[0]);
  std::set<std::string> flag_set;
  std::istringstream in(flags);
  for (std::string f; in >> f;) flag_set.insert(f);
  std::string ours, theirs;
  // Both strings are built in the order of kFlagOf, so the order of the recorded flags does not
  // matter. Summary names without an entry there are never looked up and cannot cause a
  // difference.
  for (const auto& [name, words] : kFlagOf) {
    if (!vmx_xd_decoded && (std::string(name) == "VT-X" || std::string(name) == "NX/XD-bit")) continue;
    if (summary.find(std::string(" ") + name + " ") != std::string::npos) ours += std::string(name) + " ";
    for (const char* w : words)
      if (flag_set.count(w)) {
        theirs += std::string(name) + " ";
        // One word is enough: a recording with both xd and nx must add NX/XD-bit once.
        break;
      }
  }
  return {ours, theirs};
}

TEST(FeatureSummary, AgreesWithLibcpuidFlagsOnEveryRecording) {
  namespace fs = std::filesystem;
  const std::string root = cache_test::kFixtures + "/libcpuid";
  if (!fs::is_directory(root)) GTEST_SKIP() << "no fixtures at " << root;
  int compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".expect") continue;
    std::istringstream in(cache_test::read_file(entry.path().string()));
    std::string flags;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("flags=", 0) == 0) flags = line.substr(6);
    if (flags.empty()) continue;
    std::string raw = entry.path().string();
    // ".expect" is 7 characters long, so "x.expect" becomes "x.raw" beside it.
    raw.replace(raw.size() - 7, 7, ".raw");
    const std::string rel = fs::relative(entry.path(), root).generic_string();
    // rfind with position 0 matches only at the start, so this tests the vendor folder. It relies
    // on generic_string giving forward slashes on every platform.
    const bool vmx_xd_decoded = rel.rfind("via/", 0) != 0 && rel.rfind("zhaoxin/", 0) != 0;
    const auto [ours, theirs] = summary_and_flags(raw, flags, vmx_xd_decoded);
    EXPECT_EQ(ours, theirs) << rel;
    ++compared;
  }
  // Without this floor the test would pass after comparing nothing, for example if the "flags="
  // lines were no longer recognised.
  EXPECT_GT(compared, 400);
}

// Haswell Xeon E5-2680 v3 (hwloc's recording): leaf 7 EBX 000037ab has AVX2 but neither ADX nor MPX,
// and leaf 6 EAX 00000075 has bit 1 clear (Turbo Boost off in this machine).
TEST(FeatureSummary, HaswellXeon) {
  // There is no skip here, unlike the test over all recordings, so this recording has to be
  // present. In EBX 37abh bit 5 is set while 14 and 19 are clear.
  const auto sys = cache_test::capture(cache_test::kTestData + "/fixtures/hwloc/Intel-Haswell-2xXeon-E5-2680v3.raw");
  EXPECT_EQ(print_features(*sys->pkg[0]),
            "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AVX AVX2 AESNI FMA EM64T VT-X NX/XD-bit ");
}

}  // namespace
