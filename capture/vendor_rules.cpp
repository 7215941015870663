// The vendors' rows. Intel's come from the SDM (leaf 2's descriptor table, leaf 4, leaf 1Ah, and
// 80000005h reserved); AMD's from the APM (80000008h ECX, 8000001Dh announced by 80000001h ECX bit 22,
// 8000001Eh, 80000026h); Hygon's family 18h follows AMD's leaves and always has 8000001Dh. VIA
// (Centaur) and Zhaoxin follow Intel's leaf 2 table and AMD's extended cache leaves; Transmeta follows
// the extended leaves. VIA's PadLock leaves and Zhaoxin's from C0000000h, Transmeta's from 80860000h
// (the Crusoe and Efficeon processor data books). Cyrix and National Semiconductor answer leaf 2 with meanings of their own (70h
// a TLB, 80h a 16 KB L1), and no other vendor documents the leaf.
#include "capture/vendor_rules.h"

#include <string>

namespace {

constexpr VENDOR_RULES kVendorRules[] = {
    {"GenuineIntel", Vendor::intel, false, true, CacheEnumeration::leaf4_only, false, 0},
    {"AuthenticAMD", Vendor::amd, true, false, CacheEnumeration::leaf8000001d_announced, true, 0},
    {"HygonGenuine", Vendor::hygon, true, false, CacheEnumeration::leaf8000001d, true, 0},
    {"CentaurHauls", Vendor::centaur, false, true, CacheEnumeration::leaf4_only, true, 0xC0000000},
    {"VIA VIA VIA ", Vendor::other, false, true, CacheEnumeration::leaf4_only, true, 0xC0000000},
    {"  Shanghai  ", Vendor::zhaoxin, false, true, CacheEnumeration::leaf4_only, true, 0xC0000000},
    {"GenuineTMx86", Vendor::transmeta, false, false, CacheEnumeration::leaf4_only, true, 0x80860000},
    {"TransmetaCPU", Vendor::transmeta, false, false, CacheEnumeration::leaf4_only, true, 0x80860000},
};
constexpr VENDOR_RULES kOtherVendor = {nullptr, Vendor::other, false, false, CacheEnumeration::leaf4_only, true, 0};

}  // namespace

const VENDOR_RULES& vendor_rules(const REG32& leaf0) {
  const std::string id = register_bytes(leaf0.ebx, leaf0.edx, leaf0.ecx);
  for (const VENDOR_RULES& rules : kVendorRules)
    if (id == rules.id) return rules;
  return kOtherVendor;
}

const VENDOR_RULES& vendor_rules(const CPU_PKG& pkg) {
  return pkg.cpuid_max == 0 || pkg.cpuid_tbl == nullptr ? kOtherVendor : vendor_rules(pkg.cpuid_tbl[0]);
}
