// The one feature table: no key twice, no name twice, and the lookups that the report and the flags
// share.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "cache_records.h"
#include "decode/feature_table.h"

namespace {

TEST(FeatureTable, NoTwoRowsShareAVendorLeafSubLeafRegisterAndBit) {
  std::map<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>, uint16_t> seen;
  for (const FEATURE_ROW& r : feature_rows()) {
    ASSERT_LT(r.reg, 4u) << r.text;
    ASSERT_LT(r.bit, 32u) << r.text;
    ASSERT_NE(r.vendors, 0u) << r.text;
    uint16_t& vendors = seen[{r.leaf, r.sub, r.reg, r.bit}];
    EXPECT_EQ(vendors & r.vendors, 0) << std::hex << r.leaf << "/" << +r.sub << " reg " << +r.reg << " bit "
                                      << std::dec << +r.bit << ": " << r.text;
    vendors |= r.vendors;
  }
}

TEST(FeatureTable, NoTwoBitsShareAShortNameAndNamesAreWhatPeopleGrepFor) {
  std::set<std::string> names;
  for (const FEATURE_ROW& r : feature_rows()) {
    EXPECT_NE(r.text[0], '\0');
    if (r.name[0] == '\0') continue;
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
    for (const char* c = r.name; *c; ++c)
      EXPECT_TRUE((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_') << r.name;
  }
}

TEST(FeatureTable, VendorsAndSubLeavesChooseTheRows) {
  // 80000001h EDX bit 22 is AMD's MMX extension and reserved on Intel; bit 0 repeats leaf 1 for AMD
  // and is decoded without a flag name.
  EXPECT_EQ(register_rows(kFvIntel, 0x80000001u, 0, 3).bit[22], nullptr);
  ASSERT_NE(register_rows(kFvAmd, 0x80000001u, 0, 3).bit[22], nullptr);
  EXPECT_STREQ(register_rows(kFvAmd, 0x80000001u, 0, 3).bit[22]->name, "mmxext");
  EXPECT_STREQ(register_rows(kFvHygon, 0x80000001u, 0, 3).bit[0]->name, "");
  // The state component rows hold from sub-leaf 2 on, never for sub-leaves 0 and 1 of their own.
  EXPECT_TRUE(register_rows(kFvIntel, 0xD, 5, 2).bit[1] != nullptr);
  EXPECT_EQ(register_rows(kFvIntel, 0xD, 0, 2).any, false);
  EXPECT_EQ(register_rows(kFvIntel, 0xD, 1, 2).bit[1], nullptr);
  // Hypervisor rows only under the hypervisor that defines them.
  EXPECT_FALSE(register_rows(kFvIntel, 0x40000003u, 0, 0).any);
  EXPECT_TRUE(register_rows(kFvIntel | kFvHyperV, 0x40000003u, 0, 0).any);
  EXPECT_FALSE(register_rows(kFvAmd | kFvHyperV, 0x40000001u, 0, 0).any);
  EXPECT_TRUE(register_rows(kFvAmd | kFvKvm, 0x40000001u, 0, 0).any);
}

TEST(FeatureTable, FlagsAreTheSortedNamesOfTheSetBitsEachOnce) {
  CPU_PKG pkg;
  std::vector<REG32> basic(8);
  basic[0] = {7, 0x68747541, 0x444d4163, 0x69746e65};  // AuthenticAMD
  basic[1] = {0, 0, 1u << 28, 1u << 0};                // avx, fpu
  basic[7] = {0, 1u << 5, 1u << 11, 0};                // avx2, avx512_vnni
  pkg.set_table(CPU_PKG::Table::basic, basic);
  pkg.set_table(CPU_PKG::Table::extended,
                {{0x80000001u, 0, 0, 0}, {0, 0, 1u << 0, 1u << 0 | 1u << 29}});  // lahf_lm; fpu copy, lm
  EXPECT_EQ(feature_flags(pkg), (std::vector<std::string>{"avx", "avx2", "avx512_vnni", "fpu", "lahf_lm", "lm"}));
}

TEST(FeatureTable, HeadlineFeaturesFollowTheSummaryWordsInTheirOrder) {
  CPU_PKG pkg;
  std::vector<REG32> basic(8);
  basic[0] = {0x24, 0x756e6547, 0x6c65746e, 0x49656e69};  // GenuineIntel
  pkg.set_table(CPU_PKG::Table::basic, basic);
  // Leaf 7: AVX512F and SHA in EBX, GFNI in ECX; sub-leaf 1: AVX-VNNI in EAX, AVX10 in EDX.
  pkg.set_table(CPU_PKG::Table::leaf7, {{1, 1u << 16 | 1u << 29, 1u << 8, 0}, {1u << 4, 0, 0, 1u << 19}});
  EXPECT_EQ(headline_features(pkg), "AVX512F AVX-VNNI AVX10 SHA GFNI ");
  pkg.set_leaf_rows({{0x24, 0, {0, 1u << 18 | 2, 0, 0}}});  // AVX10 version 2
  EXPECT_EQ(headline_features(pkg), "AVX512F AVX-VNNI AVX10.2 SHA GFNI ");
  EXPECT_EQ(headline_features(CPU_PKG{}), "");
}

}  // namespace
