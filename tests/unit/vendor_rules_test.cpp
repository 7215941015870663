// The vendors' rows: each chosen by its leaf 0 alone, every other vendor by the row of the rest.
#include "capture/vendor_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

REG32 leaf0(const char* id) {
  uint32_t r[3] = {};
  std::memcpy(r, id, 12);  // EBX, EDX, ECX spell the name
  return {0x0D, r[0], r[2], r[1]};
}

TEST(VendorRules, EachVendorStringChoosesItsOwnRow) {
  struct Case {
    const char* id;
    Vendor vendor;
    uint16_t feature_vendor;
    bool extended_topology;
    Leaf2Meaning leaf2;
    uint32_t own_leaves, own_leaves_family;
  } const cases[] = {
      {"GenuineIntel", Vendor::intel, kFvIntel, false, Leaf2Meaning::intel, 0, 0},
      {"AuthenticAMD", Vendor::amd, kFvAmd, true, Leaf2Meaning::none, 0, 0},
      {"HygonGenuine", Vendor::hygon, kFvHygon, true, Leaf2Meaning::none, 0, 0},
      {"CentaurHauls", Vendor::centaur, kFvCentaur, false, Leaf2Meaning::intel, 0xC0000000, 6},
      {"  Shanghai  ", Vendor::zhaoxin, kFvCentaur, false, Leaf2Meaning::intel, 0xC0000000, 6},
      {"VIA VIA VIA ", Vendor::centaur, kFvCentaur, false, Leaf2Meaning::intel, 0xC0000000, 6},
      {"GenuineTMx86", Vendor::transmeta, kFvTransmeta, false, Leaf2Meaning::none, 0x80860000, 0},
      {"CyrixInstead", Vendor::other, kFvOtherCpu, false, Leaf2Meaning::cyrix, 0, 0},
      {"Geode by NSC", Vendor::other, kFvOtherCpu, false, Leaf2Meaning::cyrix, 0, 0},
      {"Vortex86 SoC", Vendor::other, kFvOtherCpu, false, Leaf2Meaning::intel, 0, 0},
      {"GenuineIntex", Vendor::other, kFvOtherCpu, false, Leaf2Meaning::none, 0, 0},
  };
  for (const Case& c : cases) {
    const VENDOR_RULES& rules = vendor_rules(leaf0(c.id));
    EXPECT_EQ(rules.vendor, c.vendor) << c.id;
    EXPECT_EQ(rules.feature_vendor, c.feature_vendor) << c.id;
    EXPECT_EQ(rules.extended_topology, c.extended_topology) << c.id;
    EXPECT_EQ(rules.leaf2, c.leaf2) << c.id;
    EXPECT_EQ(rules.own_leaves, c.own_leaves) << c.id;
    EXPECT_EQ(rules.own_leaves_family, c.own_leaves_family) << c.id;
    EXPECT_EQ(std::string(rules.id != nullptr ? rules.id : c.id), c.id) << "a row names its own vendor";
  }
  // Only Intel's and Cyrix's extended leaves describe no caches in AMD's layout; only AMD's and Hygon's enumerate them in 8000001Dh.
  EXPECT_FALSE(vendor_rules(leaf0("GenuineIntel")).extended_caches);
  EXPECT_FALSE(vendor_rules(leaf0("CyrixInstead")).extended_caches);
  EXPECT_EQ(vendor_rules(leaf0("AuthenticAMD")).enumeration, CacheEnumeration::leaf8000001d_announced);
  EXPECT_EQ(vendor_rules(leaf0("HygonGenuine")).enumeration, CacheEnumeration::leaf8000001d);
}

TEST(VendorRules, ARecordWithoutLeaf0IsOfNoVendor) {
  CPU_PKG none;
  EXPECT_EQ(vendor_rules(none).vendor, Vendor::other);
  EXPECT_EQ(vendor_rules(none).id, nullptr);
  CPU_PKG intel;
  intel.set_table(CPU_PKG::Table::basic, {leaf0("GenuineIntel")});
  EXPECT_EQ(vendor_rules(intel).vendor, Vendor::intel);
}

// The row is chosen once per record, and chosen again wherever leaf 0 is no longer the one it was
// chosen from: a table pointed elsewhere (as an emulation header assigns it) or a leaf 0 edited in place.
TEST(VendorRules, TheStoredRowFollowsLeaf0) {
  CPU_PKG pkg;
  pkg.set_table(CPU_PKG::Table::basic, {leaf0("GenuineIntel")});
  EXPECT_EQ(vendor_rules(pkg).vendor, Vendor::intel);
  REG32 amd[1] = {leaf0("AuthenticAMD")};
  REG32* const own = pkg.cpuid_tbl;
  pkg.cpuid_tbl = amd;
  EXPECT_EQ(vendor_rules(pkg).vendor, Vendor::amd);
  pkg.cpuid_tbl = own;
  pkg.cpuid_tbl[0] = leaf0("HygonGenuine");
  EXPECT_EQ(vendor_rules(pkg).vendor, Vendor::hygon);
  pkg.set_table(CPU_PKG::Table::basic, {leaf0("CentaurHauls")});
  EXPECT_EQ(vendor_rules(pkg).vendor, Vendor::centaur);
}

}  // namespace
