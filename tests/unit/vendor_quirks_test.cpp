// Machines whose vendor, family or stepping changes what their registers mean, each recorded in
// tests/data/crafted/exact (see its README) or copied from the corpus: the view of the package that
// shows the rule, as the vendor's manual or the Linux kernel reads those registers.
#include <gtest/gtest.h>

#include <string>

#include "capture/cache_table.h"
#include "capture/cpu_sys.h"
#include "capture/recorded_rows.h"
#include "decode/feature_table.h"
#include "decode/tlb_table.h"
#include "decode/value_fields.h"
#include "decode/x86_64_level.h"
#include "recording/recorded_machine.h"

namespace {

// The short names of the set bits of `leaf` that the feature table names for the package.
std::string flags_at(const CPU_PKG& pkg, uint32_t leaf) {
  std::string text;
  for (const LEAF_ROW& row : recorded_rows(pkg, leaf))
    for (uint32_t reg = 0; reg < 4; ++reg) {
      const REGISTER_ROWS names = register_rows(feature_vendors(pkg), leaf, row.sub, reg);
      for (uint32_t b = 0; b < 32; ++b)
        if (bit(register_of(row.r, reg), b) && names.bit[b] != nullptr && names.bit[b]->name[0] != '\0')
          text += std::string(text.empty() ? "" : " ") + names.bit[b]->name;
    }
  return text.empty() ? "-" : text;
}

std::string leaf7(const CPU_PKG& pkg) {
  std::string text = "sub-leaves";
  for (const LEAF_ROW& row : recorded_rows(pkg, 7)) text += " " + std::to_string(row.sub);
  const std::vector<std::string> flags = feature_flags(pkg);
  return text + (std::find(flags.begin(), flags.end(), "psfd") != flags.end() ? ", psfd" : ", no psfd");
}

std::string own_leaves(const CPU_PKG& pkg) {
  return std::to_string(recorded_rows(pkg, 0xC0000001u).size()) + " rows, " + flags_at(pkg, 0xC0000001u);
}

std::string caches(const CPU_PKG& pkg) {
  std::string text;
  for (const CACHE_INFO& c : pkg.cache_rows())
    text += (text.empty() ? "" : "; ") + std::string("L") + std::to_string(c.level) + " " + cache_type_name(c.type) +
            " " + std::to_string(c.size) + "k " + cache_ways(c) + "w " + std::to_string(c.line) + "B";
  return text.empty() ? "-" : text;
}

std::string tlbs(const CPU_PKG& pkg) {
  std::string text;
  for (const TLB_INFO& t : tlb_table(pkg)) text += (text.empty() ? "" : "; ") + tlb_line(t);
  return text.empty() ? "-" : text;
}

std::string level(const CPU_PKG& pkg) { return x86_64_level_text(pkg); }

std::string max_mhz(const CPU_PKG& pkg) {
  const FREQUENCIES f = frequencies(pkg);
  return f.max_mhz ? std::to_string(*f.max_mhz) : "-";
}

std::string power_flags(const CPU_PKG& pkg) { return flags_at(pkg, 0x80000007u); }

struct Case {
  const char* recording;  // below tests/data
  std::string (*view)(const CPU_PKG&);
  const char* expected;
};

TEST(VendorQuirks, EachMachineReadsAsItsVendorMeansIt) {
  const Case cases[] = {
      // 7.0 EAX 2: the highest sub-leaf is 2, although 7.1 EAX is 0; 7.2 EDX bit 0 is PSFD.
      {"crafted/exact/intel-xeon-e-2356g-processor-0.raw", leaf7, "sub-leaves 0 1 2, psfd"},
      // 7.0 EAX 0 and 1 keep the rows they had: sub-leaf 0 alone, or 0 and the EAX-0 sub-leaf 1.
      {"fixtures/libcpuid/intel/x86-64/haswell/intel-core-i7-4770-cpu.raw", leaf7, "sub-leaves 0, no psfd"},
      // "VIA VIA VIA " is VIA as "CentaurHauls" is: C0000001h EDX 0000FFCCh names rng among the rest.
      {"crafted/exact/via-c7-m-vendor-via-via-via.raw", own_leaves,
       "1 rows, rng rng_en ace ace_en ace2 ace2_en phe phe_en pmm pmm_en"},
      {"fixtures/libcpuid/via/esther/via-c7-m-processor-1200mhz.raw", own_leaves,
       "1 rows, rng rng_en ace ace_en ace2 ace2_en phe phe_en pmm pmm_en"},
      // A WinChip (family 5) answers C0000000h on with a copy of 80000000h on: no PadLock there.
      {"crafted/exact/centaur-winchip-family-5.raw", own_leaves, "0 rows, -"},
      // Cyrix's and NSC's leaf 2: 70h a 32-entry 4-way TLB, 80h a 16 KB 4-way L1 of 16-byte lines; the
      // same bytes in 80000005h EBX and ECX are not AMD's layout.
      {"crafted/exact/cyrix-mediagxm.raw", caches, "L1 Unified Cache 16k 4w 16B"},
      {"crafted/exact/cyrix-mediagxm.raw", tlbs, "Unified TLB        L1   4way   32 entries pages 4K"},
      {"crafted/exact/nsc-geode-gx1.raw", caches, "L1 Unified Cache 16k 4w 16B"},
      {"crafted/exact/nsc-geode-gx1.raw", tlbs, "Unified TLB        L1   4way   32 entries pages 4K"},
      // Vortex86DX3: Intel's descriptors 42h, 08h, 0Ch (caches) and 02h, 50h, 04h, 03h (TLBs).
      {"crafted/exact/vortex86dx3.raw", caches,
       "L1 Data Cache 16k 4w 32B; L1 Instruction Cache 16k 4w 32B; L2 Unified Cache 256k 4w 32B"},
      {"crafted/exact/vortex86dx3.raw", tlbs,
       "Instruction TLB    L1   full    2 entries pages 4M; "
       "Instruction TLB    L1   ?way   64 entries pages 4K/2M/4M; "
       "Data TLB           L1   4way    8 entries pages 4M; Data TLB           L1   4way   64 entries pages 4K"},
      // Nehemiah stepping 1 states a 65 KB L2 of code 0 (80000006h ECX 00410120h); stepping 3 64 KB.
      {"crafted/exact/via-nehemiah-stepping-1.raw", caches,
       "L1 Data Cache 64k 4w 32B; L1 Instruction Cache 64k 4w 32B; L2 Unified Cache 64k 16w 32B"},
      // Long mode without the SYSCALL bit, as a 32-bit program records a VIA Nano: still level 1.
      {"crafted/exact/via-nano-syscall-clear.raw", level, "x86-64-v1"},
      // The hybrid package's maximum is its performance cores' 4800 MHz, not the efficiency cores' 3800.
      {"fixtures/hwloc/Intel-ArrowLake-CoreUltra5-225U.raw", max_mhz, "4800"},
      // 80000007h EDX 00006799h: bit 7 under the kernel's name.
      {"fixtures/libcpuid/amd/zen2/amd-ryzen-5-3600x-6-core-processor.raw", power_flags,
       "overflow_recov succor smca ts ttp htc hw_pstate constant_tsc cpb eff_freq_ro connstby rapl"},
  };
  for (const Case& c : cases) {
    RecordedMachine machine = RecordedMachine::load(std::string(LEAFSCOPE_TESTDATA) + "/" + c.recording);
    CPU_SYS sys;
    capture_system(sys, machine);
    ASSERT_FALSE(sys.pkg.empty()) << c.recording;
    EXPECT_EQ(c.view(*sys.pkg[0]), c.expected) << c.recording;
  }
}

}  // namespace
