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
    bool extended_topology, intel_descriptors;
  } const cases[] = {
      {"GenuineIntel", Vendor::intel, false, true},
      {"AuthenticAMD", Vendor::amd, true, false},
      {"HygonGenuine", Vendor::hygon, true, false},
      {"CentaurHauls", Vendor::centaur, false, true},
      {"  Shanghai  ", Vendor::zhaoxin, false, true},
      {"VIA VIA VIA ", Vendor::other, false, true},
      {"CyrixInstead", Vendor::other, false, false},
      {"GenuineIntex", Vendor::other, false, false},
  };
  for (const Case& c : cases) {
    const VENDOR_RULES& rules = vendor_rules(leaf0(c.id));
    EXPECT_EQ(rules.vendor, c.vendor) << c.id;
    EXPECT_EQ(rules.extended_topology, c.extended_topology) << c.id;
    EXPECT_EQ(rules.intel_descriptors, c.intel_descriptors) << c.id;
    EXPECT_EQ(std::string(rules.id != nullptr ? rules.id : c.id), c.id) << "a row names its own vendor";
  }
  // Only Intel's extended leaves describe no caches; only AMD's and Hygon's enumerate them in 8000001Dh.
  EXPECT_FALSE(vendor_rules(leaf0("GenuineIntel")).extended_caches);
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

}  // namespace
