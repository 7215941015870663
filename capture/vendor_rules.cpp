// The vendors' rows. Intel's come from the SDM (leaf 2's descriptor table, leaf 4, leaf 1Ah, and
// 80000005h reserved); AMD's from the APM (80000008h ECX, 8000001Dh announced by 80000001h ECX bit 22,
// 8000001Eh, 80000026h); Hygon's family 18h follows AMD's leaves and always has 8000001Dh. VIA
// (Centaur, under either of its names) and Zhaoxin follow Intel's leaf 2 table and AMD's extended cache
// leaves; Transmeta follows the extended leaves. VIA's PadLock leaves and Zhaoxin's from C0000000h, but
// only from family 6: the WinChips of family 5 answer C0000000h on with a copy of 80000000h on, and the
// Linux kernel reads Centaur's own flags only from family 6. Transmeta's from 80860000h (the Crusoe and
// Efficeon processor data books). Cyrix and National Semiconductor answer leaf 2 with meanings of their
// own (70h a TLB, 80h a 16 KB L1) and repeat those bytes in 80000005h, which is not AMD's layout there;
// DM&P's Vortex86 follows Intel's table. No other vendor documents the leaf.
#include "capture/vendor_rules.h"

#include <string>

namespace {

constexpr auto I = Leaf2Meaning::intel, C = Leaf2Meaning::cyrix, N = Leaf2Meaning::none;
constexpr auto L4 = CacheEnumeration::leaf4_only;

constexpr VENDOR_RULES kVendorRules[] = {
    {"GenuineIntel", Vendor::intel, kFvIntel, false, I, L4, false, 0, 0},
    {"AuthenticAMD", Vendor::amd, kFvAmd, true, N, CacheEnumeration::leaf8000001d_announced, true, 0, 0},
    {"HygonGenuine", Vendor::hygon, kFvHygon, true, N, CacheEnumeration::leaf8000001d, true, 0, 0},
    {"CentaurHauls", Vendor::centaur, kFvCentaur, false, I, L4, true, 0xC0000000, 6},
    {"VIA VIA VIA ", Vendor::centaur, kFvCentaur, false, I, L4, true, 0xC0000000, 6},
    {"  Shanghai  ", Vendor::zhaoxin, kFvCentaur, false, I, L4, true, 0xC0000000, 6},
    {"GenuineTMx86", Vendor::transmeta, kFvTransmeta, false, N, L4, true, 0x80860000, 0},
    {"TransmetaCPU", Vendor::transmeta, kFvTransmeta, false, N, L4, true, 0x80860000, 0},
    {"CyrixInstead", Vendor::other, kFvOtherCpu, false, C, L4, false, 0, 0},
    {"Geode by NSC", Vendor::other, kFvOtherCpu, false, C, L4, false, 0, 0},
    {"Vortex86 SoC", Vendor::other, kFvOtherCpu, false, I, L4, true, 0, 0},
};
constexpr VENDOR_RULES kOtherVendor = {nullptr, Vendor::other, kFvOtherCpu, false, N, L4, true, 0, 0};

}  // namespace

const VENDOR_RULES& vendor_rules(const REG32& leaf0) {
  const std::string id = register_bytes(leaf0.ebx, leaf0.edx, leaf0.ecx);
  for (const VENDOR_RULES& rules : kVendorRules)
    if (id == rules.id) return rules;
  return kOtherVendor;
}

const VENDOR_RULES& vendor_rules(const CPU_PKG& pkg) {
  if (pkg.cpuid_max == 0 || pkg.cpuid_tbl == nullptr) return kOtherVendor;
  const VENDOR_RULES* stored = pkg.stored_vendor_rules();
  return stored != nullptr ? *stored : vendor_rules(pkg.cpuid_tbl[0]);
}
