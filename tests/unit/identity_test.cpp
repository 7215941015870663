// Which processor a package is: the identity table against real recordings, its edge cases, and the
// x86-64 level from the psABI's lists.
#include "decode/identity_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "decode/package_kinds.h"
#include "expect_file.h"
#include "recording/recorded_machine.h"
#include "decode/x86_64_level.h"
#include "report/analysis.h"
#include "ui/summary_list.h"
#include "ui_records.h"

namespace fs = std::filesystem;
using namespace ui_test;

namespace {

CPU_SYS replay(const fs::path& raw) {
  RecordedMachine m = RecordedMachine::load(raw.string());
  CPU_SYS sys;
  capture_system(sys, m);
  return sys;
}

std::vector<std::string> kind_cores(const CPU_PKG& pkg) {
  std::vector<std::string> cores;
  for (const PACKAGE_KIND& k : kinds_of(pkg)) cores.push_back(microarchitecture(pkg, *k.capture).value_or("?"));
  return cores;
}

// One recording of each family the table covers, with the names that the makers' own documents give
// the product and its cores (both kinds of a hybrid, in the order performance, efficiency, low-power).
TEST(Identity, RealRecordingsGetTheirMakersNames) {
  struct Case {
    const char* recording;
    const char* codename;
    std::vector<std::string> cores;
  };
  const Case cases[] = {
      {"libcpuid/intel/ia-32/p6/intel-pentium-iii-katmai.raw", "Katmai", {"P6"}},
      {"libcpuid/intel/ia-32/netburst/intel-pentium-m-processor-1.60ghz.raw", "Dothan", {"Pentium M"}},
      {"libcpuid/intel/ia-32/netburst/intel-pentium-4-cpu-2.80ghz.raw", "Northwood", {"NetBurst"}},
      {"hwloc/Intel-Core-2xXeon-E5345.raw", "Clovertown", {"Core"}},
      {"libcpuid/intel/x86-64/core/intel-core2-quad-cpu-q9450.raw", "Yorkfield", {"Penryn"}},
      {"hwloc/Intel-Nehalem-2xXeon-X5550.raw", "Gainestown", {"Nehalem"}},
      {"libcpuid/intel/x86-64/haswell/intel-core-i7-4770-cpu.raw", "Haswell", {"Haswell"}},
      {"libcpuid/intel/x86-64/skylake/intel-xeon-gold-6154-cpu.raw", "Skylake-SP", {"Skylake"}},
      {"hwloc/Intel-CascadeLake-2xXeon6230.raw", "Cascade Lake-SP", {"Cascade Lake"}},
      {"libcpuid/intel/x86-64/golden-cove/intel-xeon-w9-3475x.raw", "Sapphire Rapids", {"Golden Cove"}},
      {"libcpuid/intel/x86-64/raptor-cove/intel-xeon-platinum-8570.raw", "Emerald Rapids", {"Raptor Cove"}},
      {"libcpuid/intel/x86-64/raptor-cove/13th-gen-intel-core-i9-13900k.raw", "Raptor Lake-S", {"Raptor Cove", "Gracemont"}},
      {"libcpuid/intel/x86-64/redwood-cove/intel-core-ultra-7-155h.raw", "Meteor Lake",
       {"Redwood Cove", "Crestmont", "Crestmont"}},
      {"libcpuid/intel/x86-atom/silvermont/intel-atom-cpu-e3827.raw", "Bay Trail", {"Silvermont"}},
      {"hwloc/Intel-KnightsLanding-XeonPhi-7210.raw", "Knights Landing", {"Knights Landing"}},
      {"libcpuid/amd/k7/amd-athlon-xp-2200+.raw", "Thoroughbred", {"K7"}},
      {"libcpuid/amd/k8/amd-athlon-64-x2-dual-core-processor-6400+.raw", "Windsor", {"K8"}},
      {"libcpuid/amd/k10/amd-phenom-ii-x4-940-processor.raw", "Deneb", {"K10"}},
      {"hwloc/AMD-K10-Istanbul-8xOpteron-8439SE.raw", "Istanbul", {"K10"}},
      {"libcpuid/amd/bulldozer/amd-fx-8150-eight-core-processor.raw", "Zambezi", {"Bulldozer"}},
      {"libcpuid/amd/bulldozer/amd-fx-9590-eight-core-processor.raw", "Vishera", {"Piledriver"}},
      {"libcpuid/amd/bobcat/amd-c-50-processor.raw", "Ontario", {"Bobcat"}},
      {"libcpuid/amd/jaguar/amd-a4-5000-apu-with-radeon-hd-graphics.raw", "Kabini", {"Jaguar"}},
      {"libcpuid/amd/zen/amd-ryzen-7-1800x-eight-core-processor.raw", "Summit Ridge", {"Zen"}},
      {"libcpuid/amd/zen2/amd-ryzen-5-3600x-6-core-processor.raw", "Matisse", {"Zen 2"}},
      {"libcpuid/amd/zen3/amd-ryzen-7-5800x3d-8-core-processor.raw", "Vermeer", {"Zen 3"}},
      {"hwloc/AMD-19h-Zen4-2xEpyc-9654.raw", "Genoa", {"Zen 4"}},
      {"libcpuid/amd/zen5/amd-epyc-9655-96-core-processor.raw", "Turin", {"Zen 5"}},
      {"libcpuid/amd/zen5/amd-ryzen-9-9950x-16-core-processor.raw", "Granite Ridge", {"Zen 5"}},
      {"hwloc/AMD-1Ah-Zen5StrixPoint-RyzenAI9HX370.raw", "Strix Point", {"Zen 5", "Zen 5c"}},
      {"hwloc/Hygon-Dhyana-32cores.raw", "Dhyana", {"Zen"}},
      {"libcpuid/via/esther/via-c7-m-processor-1200mhz.raw", "Esther", {"C5J"}},
      {"libcpuid/via/isaiah/via-nano-processor-l2200.raw", "Isaiah", {"Isaiah"}},
      {"libcpuid/zhaoxin/lujiazui/zhaoxin-kaixian-kx-6000g.raw", "LuJiaZui", {"LuJiaZui"}},
      {"hwloc/Zhaoxin-Shanghai-KaiSheng-ZXC+-FC1081.raw", "ZhangJiang", {"ZhangJiang"}},
      // Products that share a die, told apart by what the brand, the caches and the cores state.
      {"libcpuid/intel/ia-32/p6/intel-celeron-processor-600mhz.raw", "Shelton", {"Pentium M"}},
      {"libcpuid/intel/ia-32/netburst/intel-xeon-cpu-2.40ghz.raw", "Prestonia", {"NetBurst"}},
      {"libcpuid/intel/x86-64/netburst/intel-xeon-cpu-2.80ghz-nocona-dual.raw", "Nocona", {"NetBurst"}},
      {"libcpuid/intel/x86-64/netburst/intel-xeon-cpu-3.20ghz-irwindale.raw", "Irwindale", {"NetBurst"}},
      {"libcpuid/intel/x86-64/netburst/intel-xeon-7020-quad.raw", "Paxville", {"NetBurst"}},
      {"libcpuid/intel/x86-64/netburst/intel-pentium-4-640.raw", "Prescott", {"NetBurst"}},
      {"libcpuid/intel/x86-64/netburst/intel-pentium-extreme-edition-955.raw", "Presler", {"NetBurst"}},
      {"libcpuid/intel/x86-64/netburst/intel-xeon-5060.raw", "Dempsey", {"NetBurst"}},
      {"libcpuid/intel/x86-64/netburst/intel-xeon-cpu-3.00ghz-tulsa-dual.raw", "Tulsa", {"NetBurst"}},
      {"libcpuid/intel/x86-64/netburst/intel-celeron-d-347.raw", "Cedar Mill", {"NetBurst"}},
      {"libcpuid/intel/x86-64/raptor-cove/13th-gen-intel-core-i7-1365u.raw", "Raptor Lake-U", {"Raptor Cove"}},
      {"libcpuid/amd/k10/amd-processor-model-unknown.raw", "Heka", {"K10"}},
      {"libcpuid/amd/k5/amd-k5-pr133.raw", "5k86", {"K5"}},
      {"libcpuid/amd/k6/amd-k6-iii-sharptooth.raw", "Sharptooth", {"K6"}},
  };
  const fs::path fixtures = LEAFSCOPE_FIXTURES;
  if (!fs::is_directory(fixtures)) GTEST_SKIP() << fixtures << " is not here";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recording);
    const CPU_SYS sys = replay(fixtures / c.recording);
    for (const auto& pkg : sys.pkg) {
      EXPECT_EQ(codename(*pkg), std::optional<std::string>(c.codename));
      EXPECT_EQ(kind_cores(*pkg), c.cores);
    }
  }
}

// The codename that another decoder's expectation names: the text in parentheses of "Xeon
// (Irwindale)", without a cache size ("Venice/512K"), or the whole value where it has none; folded to
// lower case. Empty where the expectation names none.
std::string expected_codename(const fs::path& expect) {
  const std::map<std::string, std::string> keys = read_expect(expect);
  const auto it = keys.find("codename");
  if (it == keys.end()) return {};
  std::string name = it->second;
  const std::size_t open = name.find('('), close = name.rfind(')');
  if (open != std::string::npos && close != std::string::npos && close > open)
    name = name.substr(open + 1, close - open - 1);
  const std::size_t slash = name.rfind('/');
  if (slash != std::string::npos && name.size() > slash + 1 && name.back() == 'K' &&
      std::isdigit(static_cast<unsigned char>(name[slash + 1])))
    name.resize(slash);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Every recorded machine is named, with the name that the other decoder's expectation gives it where
// that names one (or a variant of it: "Merom" for its "Merom-2M", "Coppermine-128" for its
// "Coppermine"); the few left unknown, and the few named otherwise, are listed with the reason.
TEST(Identity, EveryMachineOfTheCorpusIsNamedAsItsExpectationSays) {
  const std::map<std::string, std::string> unknown = {
      {"libcpuid/intel/qemu/qemu-virtual-cpu-version.raw", "a hypervisor's made-up processor"},
      {"hwloc/Intel-CPUID.1F-Qemu-2p3d3c2t.raw", "a hypervisor's made-up processor"},
      {"hwloc/Intel-CPUID.1A-1p2co2t.raw", "leaf 1Ah edited to claim efficiency cores a Kaby Lake has not"},
      {"libcpuid/intel/x86-atom/airmont/spreadtrum-sc9853i-ia.raw", "another maker's chip on Intel's Airmont core"},
      {"libcpuid/amd/zen2/amd-4700s-8-core-processor-desktop-kit.raw", "a semi-custom die AMD gives no codename"},
      {"libcpuid/amd/zen2/amd-4800s-8-core-processor-desktop-kit.raw", "a semi-custom die AMD gives no codename"},
      {"libcpuid/amd/k8/amd-athlon-processor-tf-20.raw", "model 7Ch's products are not told apart by AMD's guides"},
      {"libcpuid/amd/k6/amd-k6-iii+.raw", "AMD gave the K6-2+ and K6-III+ no codename"},
      {"hwloc/Zhaoxin-CentaurHauls-ZXD-4600.raw", "no published identification of this model"},
  };
  const std::map<std::string, std::string> named_otherwise = {
      {"libcpuid/amd/k8/dual-core-amd-opteron-processor-165.raw", "its expectation names no codename: \"Dual Core\""},
      {"libcpuid/amd/bulldozer/amd-pro-a12-8870-r7-12-compute-cores-4c+8g.raw",
       "model 65h is Bristol Ridge; Carrizo is model 60h"},
      {"libcpuid/amd/zen2/amd-ryzen-threadripper-pro-3975wx-32-cores.raw",
       "a Threadripper of the Rome die is Castle Peak, the PRO parts too"},
      {"libcpuid/amd/zen3/amd-ryzen-7-5825u-with-radeon-graphics.raw", "the same name, written Barcelo"},
      {"libcpuid/intel/x86-64/haswell/intel-core-i7-4750hq-cpu.raw", "model 46h is Haswell's Crystal Well"},
      {"libcpuid/intel/x86-atom/silvermont/genuine-intel-cpu-4000.raw", "model 5Ah is Moorefield, not a Pentium III"},
      {"libcpuid/intel/x86-64/netburst/intel-xeon-cpu-3.40ghz-cranford-dual.raw",
       "a 3.40 GHz Xeon with 1 MB of L2 is a Nocona: the Cranford came at 3.16 and 3.66 GHz"},
  };
  const fs::path fixtures = LEAFSCOPE_FIXTURES;
  if (!fs::is_directory(fixtures)) GTEST_SKIP() << fixtures << " is not here";
  int named = 0, recordings = 0, agreeing = 0;
  std::vector<std::string> left, differing;
  for (const auto& e : fs::recursive_directory_iterator(fixtures)) {
    if (e.path().extension() != ".raw") continue;
    ++recordings;
    const CPU_SYS sys = replay(e.path());
    const CPU_PKG& pkg = *sys.pkg.at(0);
    const std::string name = fs::relative(e.path(), fixtures).generic_string();
    const std::optional<std::string> ours = codename(pkg);
    bool all = ours.has_value();
    for (const PACKAGE_KIND& k : kinds_of(pkg)) all = all && microarchitecture(pkg, *k.capture).has_value();
    if (all) {
      ++named;
      EXPECT_EQ(unknown.count(name), 0u) << name << " is named now: take it off the list";
    } else if (unknown.count(name) == 0) {
      left.push_back(name + " (" + vendor_bytes(pkg) + ")");
    }
    const std::string theirs = expected_codename(fs::path(e.path()).replace_extension(".expect"));
    if (theirs.empty() || !ours) continue;
    std::string folded = *ours;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool agrees = theirs.starts_with(folded) || folded.starts_with(theirs);
    if (agrees) ++agreeing;
    if (agrees == (named_otherwise.count(name) == 0)) continue;
    differing.push_back(name + ": " + *ours + (agrees ? " agrees now: take it off the list" : " against " + theirs));
  }
  EXPECT_GT(named, 500);
  EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
  EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing);
  std::printf("%d of %d recordings named, %d as their expectation names them; %zu known to be unknown\n", named,
              recordings, agreeing, unknown.size());
}

// Leaf 0 with its highest leaf and the vendor's twelve bytes in EBX, EDX, ECX.
REG32 leaf0_of(const char (&vendor)[13], uint32_t highest) {
  REG32 leaf0{highest, 0, 0, 0};
  std::memcpy(&leaf0.ebx, vendor, 4);
  std::memcpy(&leaf0.edx, vendor + 4, 4);
  std::memcpy(&leaf0.ecx, vendor + 8, 4);
  return leaf0;
}

CPU_PKG& with_leaves(CPU_PKG& pkg, const char (&vendor)[13], uint32_t eax1, const char* brand = "") {
  pkg.set_table(CPU_PKG::Table::basic, {leaf0_of(vendor, 1), {eax1, 0, 0, 0}});
  std::memset(pkg.name, 0, sizeof pkg.name);
  std::memcpy(pkg.name, brand, std::min(std::strlen(brand), sizeof pkg.name));
  return pkg;
}

// Rows fit by vendor, the display model (Zhaoxin's family 7 with the extended model), stepping and
// brand; a model that no row names, and a made-up processor, stay unknown.
TEST(Identity, RowsFitOnlyTheirOwnSignature) {
  struct Case {
    const char vendor[13];
    uint32_t eax1;
    const char* brand;
    std::optional<std::string> codename;
    std::optional<std::string> core;
  };
  const Case cases[] = {
      {"CentaurHauls", 0x000307B2, "", "LuJiaZui", "LuJiaZui"},       // model 3Bh, not 0Bh
      {"  Shanghai  ", 0x000107B0, "", "WuDaoKou", "WuDaoKou"},       // model 1Bh
      {"CentaurHauls", 0x000007B0, "", std::nullopt, std::nullopt},   // model 0Bh: no such product
      {"GenuineIntel", 0x000B0671, "", "Raptor Lake-S", "Raptor Cove"},
      {"GenuineIntel", 0x000B0681, "", std::nullopt, std::nullopt},   // model B8h, beside B7h: unknown
      {"AuthenticAMD", 0x00100F42, "Quad-Core AMD Opteron(tm) Processor 2378", "Shanghai", "K10"},
      {"AuthenticAMD", 0x00100F42, "AMD Phenom(tm) II X4 940 Processor", "Deneb", "K10"},
      {"AuthenticAMD", 0x00100F42, "", "Deneb", "K10"},
      {"AuthenticAMD", 0x00070FC2, "", std::nullopt, "K8"},  // model 7Ch: no codename, but every family 0Fh part is a K8
      {"GenuineIntel", 0x00000663, "QEMU Virtual CPU version 2.5+", std::nullopt, std::nullopt},
      {"GenuineIntel", 0x00050654, "Intel(R) Xeon(R) Gold 6140 CPU @ 2.30GHz", "Skylake-SP", "Skylake"},
      {"GenuineIntel", 0x00050657, "INTEL(R) XEON(R) GOLD 6230", "Cascade Lake-SP", "Cascade Lake"},
      {"GenuineIntel", 0x00050657, "Intel(R) Core(TM) i9-10940X CPU @ 3.30GHz", "Cascade Lake-X", "Cascade Lake"},
      {"GenuineIntel", 0x00000000, "", std::nullopt, std::nullopt},
      {"GenuineIntel", 0x00010676, "Intel(R) Xeon(R) CPU           E5420  @ 2.50GHz", "Harpertown", "Penryn"},
      {"GenuineIntel", 0x00010676, "Pentium(R) Dual-Core  CPU      E5200  @ 2.50GHz", "Wolfdale", "Penryn"},
      {"GenuineIntel", 0x00010676, "CPU E5420 Xeon", "Wolfdale", "Penryn"},  // the pieces in the wrong order
      {"HygonGenuine", 0x00900F01, "", "Dhyana", "Zen"},
      {"CentaurHauls", 0x000607B1, "", "ShiJiDaDao", "ShiJiDaDao"},  // family 7 model 6Bh
      {"  Shanghai  ", 0x000707B0, "", "ShiJiDaDao", "ShiJiDaDao"},  // model 7Bh
      {"GenuineIntel", 0x00300F10, "", "Nova Lake-S", "Coyote Cove"},  // family 12h model 1
      {"GenuineIntel", 0x00400F10, "", "Diamond Rapids", "Panther Cove"},  // family 13h model 1
      {"GenuineIntel", 0x00300F20, "", std::nullopt, std::nullopt},  // family 12h model 2: no such product
      {"AuthenticAMD", 0x00000562, "AMD-K6tm w/ multimedia extensions", "K6", "K6"},
      {"GenuineIntel", 0x00900F01, "", std::nullopt, std::nullopt},   // Hygon's signature from another vendor
      {"NotAnyVendor", 0x000306C3, "", std::nullopt, std::nullopt},   // Haswell's, from a vendor no list has
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vendor) + " " + std::to_string(c.eax1) + " " + c.brand);
    CPU_PKG pkg;
    with_leaves(pkg, c.vendor, c.eax1, c.brand);
    EXPECT_EQ(codename(pkg), c.codename);
    EXPECT_EQ(microarchitecture(pkg, pkg), c.core);
  }
  CPU_PKG empty;
  EXPECT_EQ(find_identity(empty), nullptr);
}

// Products that share a die are told apart by what the brand, the caches and the cores state, and a
// part whose registers say nothing more keeps the die's name.
TEST(Identity, ProductsOfOneDieByWhatTheRegistersState) {
  struct Case {
    const char vendor[13];
    uint32_t eax1;
    const char* brand;
    uint32_t l2_kb, l3_kb, cores;  // 0: none stated
    const char* codename;
  };
  const Case cases[] = {
      {"GenuineIntel", 0x00000F29, "Intel(R) Xeon(TM) MP CPU 2.00GHz", 512, 1024, 1, "Gallatin"},
      {"GenuineIntel", 0x00000F29, "Intel(R) Pentium(R) 4 CPU 3.20GHz", 512, 2048, 1, "Gallatin"},  // Extreme Edition
      {"GenuineIntel", 0x00000F29, "Intel(R) Xeon(TM) CPU 2.80GHz", 512, 0, 1, "Prestonia"},
      {"GenuineIntel", 0x00000F29, "Intel(R) Pentium(R) 4 CPU 2.80GHz", 512, 0, 1, "Northwood"},
      {"GenuineIntel", 0x00000F41, "Intel(R) Xeon(TM) MP CPU 3.33GHz", 1024, 8192, 1, "Potomac"},
      {"GenuineIntel", 0x00000F41, "Intel(R) Xeon(TM) CPU 3.66GHz", 1024, 0, 1, "Cranford"},
      {"GenuineIntel", 0x00000F41, "Intel(R) Xeon(TM) CPU 3.60GHz", 1024, 0, 1, "Nocona"},
      {"GenuineIntel", 0x00000F4A, "Intel(R) Xeon(TM) CPU 3.80GHz", 2048, 0, 1, "Irwindale"},
      {"GenuineIntel", 0x00000F48, "Intel(R) Xeon(TM) CPU 2.80GHz", 2048, 0, 2, "Paxville"},
      {"GenuineIntel", 0x00000F44, "Intel(R) Pentium(R) 4 Extreme Edition", 1024, 0, 2, "Smithfield"},
      {"GenuineIntel", 0x00000F43, "Intel(R) Pentium(R) 4 CPU 3.73GHz", 2048, 0, 1, "Prescott"},
      {"GenuineIntel", 0x00000F68, "Intel(R) Xeon(TM) CPU 3.40GHz", 1024, 16384, 2, "Tulsa"},
      {"GenuineIntel", 0x00000F64, "Intel(R) Xeon(TM) CPU 3.20GHz", 2048, 0, 2, "Dempsey"},
      {"GenuineIntel", 0x00000F62, "Genuine Intel(R) CPU 3.46GHz", 2048, 0, 2, "Presler"},
      {"GenuineIntel", 0x00000F65, "Intel(R) Pentium(R) 4 CPU 3.60GHz", 2048, 0, 1, "Cedar Mill"},
      {"GenuineIntel", 0x00000695, "Intel(R) Celeron(R) processor            600MHz", 0, 0, 1, "Shelton"},
      {"GenuineIntel", 0x00000695, "Intel(R) Pentium(R) M processor 1300MHz", 1024, 0, 1, "Banias"},
      {"GenuineIntel", 0x00000652, "", 0, 0, 1, "Covington"},
      {"GenuineIntel", 0x00000652, "", 512, 0, 1, "Deschutes"},
      {"GenuineIntel", 0x00000652, "", 2048, 0, 1, "Drake"},
      {"GenuineIntel", 0x00000673, "", 1024, 0, 1, "Tanner"},
      {"GenuineIntel", 0x00000673, "", 512, 0, 1, "Katmai"},
      {"GenuineIntel", 0x00000665, "", 128, 0, 1, "Mendocino"},
      {"GenuineIntel", 0x000006F6, "Intel(R) Xeon(R) CPU            5160  @ 3.00GHz", 4096, 0, 2, "Woodcrest"},
      {"GenuineIntel", 0x000006FB, "Intel(R) Xeon(R) CPU           X7350  @ 2.93GHz", 4096, 0, 4, "Tigerton"},
      {"GenuineIntel", 0x000006FB, "Intel(R) Xeon(R) CPU           L7345  @ 1.86GHz", 4096, 0, 4, "Tigerton"},
      {"GenuineIntel", 0x000006F6, "Intel(R) Xeon(R) CPU            3060  @ 2.40GHz", 4096, 0, 2, "Conroe"},
      {"GenuineIntel", 0x000006FB, "Intel(R) Core(TM)2 Extreme CPU X7900  @ 2.80GHz", 4096, 0, 2, "Merom"},
      {"GenuineIntel", 0x000006EC, "Genuine Intel(R) CPU            L2400  @ 1.66GHz", 2048, 0, 2, "Yonah"},
      {"GenuineIntel", 0x000006EC, "Intel(R) Xeon(R) CPU LV 2.00GHz", 2048, 0, 2, "Sossaman"},
      {"AuthenticAMD", 0x000006A0, "AMD Athlon(tm) XP 2400+", 256, 0, 1, "Thorton"},
      {"AuthenticAMD", 0x000006A0, "AMD Athlon(tm) XP 3200+", 512, 0, 1, "Barton"},
      {"AuthenticAMD", 0x00A00F11, "AMD EPYC 7773X 64-Core Processor", 512, 98304, 64, "Milan-X"},
      {"AuthenticAMD", 0x00A00F11, "AMD EPYC 7763 64-Core Processor", 512, 32768, 64, "Milan"},
      {"AuthenticAMD", 0x00100F42, "AMD Processor model unknown", 512, 6144, 3, "Heka"},
      {"AuthenticAMD", 0x00100F42, "AMD Processor model unknown", 512, 6144, 4, "Deneb"},
      {"AuthenticAMD", 0x00100F42, "Quad-Core AMD Opteron(tm) Processor 1385", 512, 6144, 4, "Suzuka"},
      {"AuthenticAMD", 0x00100F23, "Quad-Core AMD Opteron(tm) Processor 1354", 512, 2048, 4, "Budapest"},
      {"AuthenticAMD", 0x00B40F40, "AMD Ryzen 9 9955HX 16-Core Processor", 1024, 65536, 16, "Fire Range"},
      {"AuthenticAMD", 0x00B40F40, "AMD Ryzen 9 9950X 16-Core Processor", 1024, 65536, 16, "Granite Ridge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codename) + " " + c.brand);
    CPU_PKG pkg;
    with_leaves(pkg, c.vendor, c.eax1, c.brand);
    pkg.coreMax = c.cores;
    for (const auto& [level, kb] : {std::pair{2, c.l2_kb}, std::pair{3, c.l3_kb}})
      if (kb != 0) pkg.cache.push_back({0xFF, kUnifiedCache, static_cast<uint8_t>(level), 8, kb, 64, 0, 0, 0, nullptr});
    pkg.cacheMax = static_cast<uint32_t>(pkg.cache.size());
    EXPECT_EQ(codename(pkg), std::optional<std::string>(c.codename));
  }
}

// A package of one kind on a hybrid part: Intel's says which kind each core is, so one kind is the
// performance cores alone; AMD's Phoenix 2 does not tell its two kinds apart, so both are named.
TEST(Identity, OneKindOfAHybridProduct) {
  CPU_PKG intel, amd;
  with_leaves(intel, "GenuineIntel", 0x00090675);
  with_leaves(amd, "AuthenticAMD", 0x00A70F80);
  EXPECT_EQ(microarchitecture(intel, intel), std::optional<std::string>("Golden Cove"));
  EXPECT_EQ(microarchitecture(amd, amd), std::optional<std::string>("Zen 4 + Zen 4c"));
}

// Every row names a product or a core, is keyed by a vendor the capture knows, and stands before any
// row of the same model that it would hide.
TEST(Identity, TableRowsAreWellFormed) {
  const auto asks_nothing = [](const IDENTITY_STATED& s) {
    return s.l2_kb == kAnyCache && s.l3_kb == kAnyCache && s.cores == 0;
  };
  const auto same = [](const IDENTITY_STATED& a, const IDENTITY_STATED& b) {
    return a.l2_kb == b.l2_kb && a.l3_kb == b.l3_kb && a.cores == b.cores;
  };
  const auto rows = identity_rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const IDENTITY_ROW& r = rows[i];
    SCOPED_TRACE(i);
    EXPECT_NE(r.vendor, Vendor::other);
    EXPECT_TRUE(r.codename != nullptr || r.core != nullptr || r.brand != nullptr);  // or a made-up one
    EXPECT_LE(r.model_first, r.model_last);
    EXPECT_LE(r.stepping_first, r.stepping_last);
    EXPECT_LE(r.stepping_last, 15);
    for (std::size_t j = 0; j < i; ++j) {
      const IDENTITY_ROW& e = rows[j];
      // An earlier row that covers this row's models and steppings, and asks no more of the brand,
      // the caches and the cores, hides it.
      const bool brand_covers = e.brand == nullptr || (r.brand != nullptr && std::strcmp(e.brand, r.brand) == 0);
      const bool hides = e.vendor == r.vendor && e.family == r.family && brand_covers &&
                         (asks_nothing(e.stated) || same(e.stated, r.stated)) && e.model_first <= r.model_first &&
                         e.model_last >= r.model_last && e.stepping_first <= r.stepping_first &&
                         e.stepping_last >= r.stepping_last;
      EXPECT_FALSE(hides) << "row " << i << " is hidden by row " << j;
    }
  }
}

// The x86-64 levels as the psABI lists their features, from bits set one level at a time.
TEST(X86_64Level, EachLevelNeedsEveryFeatureOfItAndBelow) {
  constexpr uint32_t v1_edx = (1u << 0) | (1u << 8) | (1u << 15) | (1u << 23) | (1u << 24) | (1u << 25) | (1u << 26);
  constexpr uint32_t v2_ecx = (1u << 0) | (1u << 9) | (1u << 13) | (1u << 19) | (1u << 20) | (1u << 23);
  constexpr uint32_t v3_ecx = (1u << 12) | (1u << 22) | (1u << 27) | (1u << 28) | (1u << 29);
  constexpr uint32_t v3_ebx7 = (1u << 3) | (1u << 5) | (1u << 8);
  constexpr uint32_t v4_ebx7 = (1u << 16) | (1u << 17) | (1u << 28) | (1u << 30) | (1u << 31);
  constexpr uint32_t lm = 1u << 29, sce = 1u << 11, lahf = 1u << 0, lzcnt = 1u << 5;
  struct Case {
    const char* what;
    const char vendor[13];
    uint32_t ecx1, edx1, ebx7, ecx_ext, edx_ext;
    std::optional<int> level;
  };
  const Case cases[] = {
      {"no long mode", "AuthenticAMD", v2_ecx | v3_ecx, v1_edx, v3_ebx7 | v4_ebx7, lahf | lzcnt, sce, std::nullopt},
      {"level 1", "AuthenticAMD", 0, v1_edx, 0, 0, lm | sce, 1},
      {"long mode stands for SYSCALL on AMD too", "AuthenticAMD", 0, v1_edx, 0, 0, lm, 1},
      {"Intel's SYSCALL bit read outside 64-bit mode", "GenuineIntel", 0, v1_edx, 0, 0, lm, 1},
      {"no CMOV", "AuthenticAMD", v2_ecx, v1_edx & ~(1u << 15), 0, lahf, lm | sce, std::nullopt},
      {"level 2", "GenuineIntel", v2_ecx, v1_edx, 0, lahf, lm | sce, 2},
      {"level 2 without LAHF-SAHF", "GenuineIntel", v2_ecx, v1_edx, 0, 0, lm | sce, 1},
      {"level 3", "GenuineIntel", v2_ecx | v3_ecx, v1_edx, v3_ebx7, lahf | lzcnt, lm | sce, 3},
      {"level 3 without OSXSAVE", "GenuineIntel", v2_ecx | (v3_ecx & ~(1u << 27)), v1_edx, v3_ebx7, lahf | lzcnt,
       lm | sce, 2},
      {"level 3 without LZCNT", "AuthenticAMD", v2_ecx | v3_ecx, v1_edx, v3_ebx7, lahf, lm | sce, 2},
      {"level 4", "AuthenticAMD", v2_ecx | v3_ecx, v1_edx, v3_ebx7 | v4_ebx7, lahf | lzcnt, lm | sce, 4},
      {"AVX-512 without AVX2", "GenuineIntel", v2_ecx | v3_ecx, v1_edx, (v3_ebx7 & ~(1u << 5)) | v4_ebx7,
       lahf | lzcnt, lm | sce, 2},
      {"AVX-512 without VL", "GenuineIntel", v2_ecx | v3_ecx, v1_edx, v3_ebx7 | (v4_ebx7 & ~(1u << 31)),
       lahf | lzcnt, lm | sce, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPU_PKG pkg;
    std::vector<REG32> basic(8, REG32{});
    basic[0] = leaf0_of(c.vendor, 7);
    basic[1] = {0, 0, c.ecx1, c.edx1};
    basic[7] = {0, c.ebx7, 0, 0};
    pkg.set_table(CPU_PKG::Table::basic, basic);
    pkg.set_table(CPU_PKG::Table::extended, {{0x80000001, 0, 0, 0}, {0, 0, c.ecx_ext, c.edx_ext}});
    EXPECT_EQ(x86_64_level(pkg), c.level);
    EXPECT_EQ(x86_64_level_text(pkg), c.level ? "x86-64-v" + std::to_string(*c.level) : "なし");
  }
  // A leaf past the highest the processor states counts as absent, whatever the record holds.
  CPU_PKG short_leaf;
  short_leaf.set_table(CPU_PKG::Table::basic, {leaf0_of("AuthenticAMD", 1), {0, 0, 0, v1_edx}});
  short_leaf.set_table(CPU_PKG::Table::extended, {{0x80000000, 0, 0, 0}, {0, 0, 0, lm | sce}});
  EXPECT_EQ(x86_64_level(short_leaf), std::nullopt);
}

// The analysis's 詳細 block and the summary list's row name the product, each kind's cores and the
// level, and say 不明 where the table does not know.
TEST(Identity, AnalysisAndSummaryListNameIt) {
  CPU_SYS known = system_of(package(4, numbers(0, 8), 0x000306C3, "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz"));
  std::string out;
  print_analysis(known, out);
  EXPECT_NE(out.find("\tThread\t8 個\n\tコードネーム\tHaswell\n\tマイクロアーキテクチャ\tHaswell\n\tx86-64レベル\tなし\n"),
            std::string::npos) << out;
  SummaryList list = summary_list(known);
  ASSERT_EQ(list.labels.size(), 11u);
  EXPECT_EQ(list.labels[10], "識別");
  EXPECT_EQ(list.cells[0][10], "Haswell / Haswell / なし");

  CPU_SYS unknown = system_of(package(1, {0}, 0x000B0681));
  out.clear();
  print_analysis(unknown, out);
  EXPECT_NE(out.find("\tコードネーム\t不明\n\tマイクロアーキテクチャ\t不明\n"), std::string::npos) << out;
  EXPECT_EQ(summary_list(unknown).cells[0][10], "不明 / 不明 / なし");
}

// On a hybrid package each kind has its line, and the summary row says each name once.
TEST(Identity, HybridPackageNamesEachKind) {
  const fs::path raw = fs::path(LEAFSCOPE_TESTDATA) / "fixtures/libcpuid/intel/x86-64/redwood-cove/intel-core-ultra-7-155h.raw";
  const CPU_SYS sys = replay(raw);
  std::string out;
  print_analysis(sys, out);
  EXPECT_NE(out.find("\tコードネーム\tMeteor Lake\n"
                     "\tマイクロアーキテクチャ (performance)\tRedwood Cove\n"
                     "\tマイクロアーキテクチャ (efficiency)\tCrestmont\n"
                     "\tマイクロアーキテクチャ (lp_efficiency)\tCrestmont\n"
                     "\tx86-64レベル\tx86-64-v3\n"),
            std::string::npos);
  EXPECT_EQ(summary_list(sys).cells[0][10], "Meteor Lake / Redwood Cove + Crestmont / x86-64-v3");
}

}  // namespace
