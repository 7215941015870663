// Packages, cores and threads from APIC ids and shift widths, by both methods.
#include <gtest/gtest.h>

#include <optional>

#include "capture/cpu_sys.h"
#include "recording/recorded_machine.h"

namespace {

using Rows = RecordedMachine::Rows;

// A processor that reports its topology through leaf 0Bh.
Rows leaf11_processor(uint32_t apic, uint32_t smt_width, uint32_t core_width) {
  return {{{0, 0}, {0x0B, 0, 0, 0}},
          {{0x0B, 0}, {smt_width, 2, 0x100, apic}},
          {{0x0B, 1}, {core_width, 8, 0x201, apic}}};
}

// A processor without leaf 0Bh: leaf 1 carries the APIC id and the logical count (HTT set), leaf 4 the
// cores.
Rows legacy_processor(uint32_t apic, uint32_t logical, uint32_t cores) {
  return {{{0, 0}, {4, 0, 0, 0}},
          {{1, 0}, {0x6F6, apic << 24 | logical << 16, 0, 1u << 28}},
          {{4, 0}, {(cores - 1) << 26 | 0x121, 0, 0, 0}}};
}

struct PackageShape {
  uint32_t coreMax, threadMax;
  std::vector<int> threadvec, corevec;
  friend bool operator==(const PackageShape&, const PackageShape&) = default;
};

std::ostream& operator<<(std::ostream& os, const PackageShape& p) {
  os << "{cores " << p.coreMax << ", threads " << p.threadMax << ", threadvec";
  for (const int t : p.threadvec) os << ' ' << t;
  os << ", corevec";
  for (const int c : p.corevec) os << ' ' << c;
  return os << '}';
}

std::vector<PackageShape> scan(RecordedMachine machine) {
  CPU_SYS sys;
  sys.cpu_scan(machine);
  std::vector<PackageShape> shapes;
  for (const auto& p : sys.pkg)
    shapes.push_back({p->coreMax, p->threadMax, std::vector<int>(p->threadvec, p->threadvec + p->threadMax),
                      std::vector<int>(p->corevec, p->corevec + p->threadMax)});
  EXPECT_EQ(sys.pkgMax, shapes.size());
  return shapes;
}

RecordedMachine leaf11_machine(const std::vector<uint32_t>& apics, uint32_t s, uint32_t c) {
  std::vector<Rows> cpus;
  for (const uint32_t a : apics) cpus.push_back(leaf11_processor(a, s, c));
  return RecordedMachine(cpus);
}

struct Case {
  const char* what;
  std::vector<uint32_t> apics;
  uint32_t smt_width, core_width;
  std::vector<PackageShape> expected;
};

TEST(Topology, GroupsProcessorsByTheirApicIds) {
  const Case cases[] = {
      {"one processor", {0}, 0, 0, {{1, 1, {0}, {0}}}},
      {"4 cores of 2 threads", {0, 1, 2, 3, 4, 5, 6, 7}, 1, 4, {{4, 8, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 1, 1, 2, 2, 3, 3}}}},
      {"two packages",
       {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23},
       1,
       4,
       {{4, 8, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 1, 1, 2, 2, 3, 3}},
        {4, 8, {8, 9, 10, 11, 12, 13, 14, 15}, {0, 0, 1, 1, 2, 2, 3, 3}}}},
      {"first threads numbered before second threads",
       {0, 2, 4, 6, 1, 3, 5, 7},
       1,
       3,
       {{4, 8, {0, 4, 1, 5, 2, 6, 3, 7}, {0, 0, 1, 1, 2, 2, 3, 3}}}},
      {"a package id that no processor carries makes no record",
       {0, 1, 32, 33},
       0,
       4,
       {{2, 2, {0, 1}, {0, 1}}, {2, 2, {2, 3}, {0, 1}}}},
      {"core ids of 128 and more sort by value, not by their low byte",
       {0x100, 0x80, 0x7F},
       0,
       12,
       {{3, 3, {2, 1, 0}, {0x7F, 0x80, 0x100}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(scan(leaf11_machine(c.apics, c.smt_width, c.core_width)), c.expected) << c.what;
}

TEST(Topology, ProcessorNumbersBeyond256KeepTheirOrder) {
  std::vector<uint32_t> apics;
  for (uint32_t i = 0; i < 300; ++i) apics.push_back(i);
  const auto shapes = scan(leaf11_machine(apics, 1, 9));
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].coreMax, 150u);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(shapes[0].threadvec[i], i);
}

TEST(Topology, LegacyMethodWidths) {
  struct Legacy {
    uint32_t logical, cores, smt, core_plus;
  };
  for (const Legacy& c : {Legacy{2, 1, 1, 1}, Legacy{4, 2, 1, 2}, Legacy{16, 8, 1, 4}, Legacy{4, 4, 0, 2}}) {
    RecordedMachine m({legacy_processor(0, c.logical, c.cores)});
    ASSERT_TRUE(m.run_on(0));
    const TOPOLOGY_BITS t = topology_bits(m);
    EXPECT_EQ(t.SMT_Mask_Width, c.smt) << "L=" << c.logical << " K=" << c.cores;
    EXPECT_EQ(t.CorePlus_Mask_Width, c.core_plus) << "L=" << c.logical << " K=" << c.cores;
  }
}

TEST(Topology, ZeroLeaf11FallsBackToTheLegacyMethod) {
  Rows cpu = legacy_processor(5, 4, 2);
  cpu[{0, 0}].eax = 0x0B;
  cpu[{0x0B, 0}] = {0, 0, 0x100, 99};  // EAX and EBX zero: leaf 0Bh is not usable
  RecordedMachine m({cpu});
  ASSERT_TRUE(m.run_on(0));
  const TOPOLOGY_BITS t = topology_bits(m);
  EXPECT_EQ(t.apic, 5u);
  EXPECT_EQ(t.SMT_Mask_Width, 1u);
  EXPECT_EQ(t.CorePlus_Mask_Width, 2u);
}

// An AMD or Hygon processor without leaf 0Bh: 80000008h ECX and, when `ebx_1e` is given, 8000001Eh.
Rows amd_processor(uint32_t apic, uint32_t eax1, uint32_t ecx8, std::optional<uint32_t> ebx_1e,
                   const REG32& vendor = {0, 0x68747541, 0x444d4163, 0x69746e65}) {
  Rows cpu = {{{0, 0}, {0x0D, vendor.ebx, vendor.ecx, vendor.edx}},
              {{1, 0}, {eax1, apic << 24 | 16u << 16, 0, 1u << 28}},
              {{0x80000000u, 0}, {ebx_1e ? 0x8000001Eu : 0x80000008u, 0, 0, 0}},
              {{0x80000008u, 0}, {0x3030, 0, ecx8, 0}}};
  if (ebx_1e) cpu[{0x8000001Eu, 0}] = {apic, *ebx_1e, 0, 0};
  return cpu;
}

TEST(Topology, AmdWithoutLeaf11TakesTheWidthsFromItsExtendedLeaves) {
  struct Amd {
    const char* what;
    uint32_t eax1, ecx8;
    std::optional<uint32_t> ebx_1e;
    uint32_t smt, core_plus;
  };
  const Amd cases[] = {
      {"K8 of two cores: no core id size, ECX[7:0] + 1 = 2 cores", 0x00040F12, 0x00000001, {}, 0, 1},
      {"family 10h: core id size 4", 0x00100F91, 0x0000400B, {}, 0, 4},
      {"family 15h: each integer core of a compute unit is a core", 0x00600F20, 0x0000500B, 0x0100, 0, 5},
      {"family 17h: two threads per core", 0x00800F12, 0x0000601F, 0x0100, 1, 6},
      {"family 17h without 8000001Eh: one thread per core", 0x00800F12, 0x0000601F, {}, 0, 6},
      {"80000008h claiming 255 cores", 0x00800F12, 0x000000FF, {}, 0, 8},
      {"8000001Eh claiming 256 threads per core: no wider than the package part", 0x00800F12, 0x00003003, 0xFF00, 3, 3},
  };
  for (const Amd& c : cases) {
    RecordedMachine m({amd_processor(5, c.eax1, c.ecx8, c.ebx_1e)});
    m.run_on(0);
    const TOPOLOGY_BITS t = topology_bits(m);
    EXPECT_EQ(t.apic, 5u) << c.what;
    EXPECT_EQ(t.SMT_Mask_Width, c.smt) << c.what;
    EXPECT_EQ(t.CorePlus_Mask_Width, c.core_plus) << c.what;
  }
}

TEST(Topology, AmdPathOnlyWithoutLeaf11AndOnlyForAmdAndHygon) {
  // Hygon (family 18h) takes the same path.
  RecordedMachine hygon({amd_processor(3, 0x00900F01, 0x0000601F, 0x0100, {0, 0x6f677948, 0x656e6975, 0x6e65476e})});
  hygon.run_on(0);
  EXPECT_EQ(topology_bits(hygon).SMT_Mask_Width, 1u);
  EXPECT_EQ(topology_bits(hygon).CorePlus_Mask_Width, 6u);
  // A usable leaf 0Bh keeps the leaf 0Bh method.
  Rows with11 = amd_processor(3, 0x00A00F11, 0x0000700E, 0x0000);
  with11[{0, 0}].eax = 0x10;
  with11[{0x0B, 0}] = {0, 1, 0x100, 3};
  with11[{0x0B, 1}] = {5, 15, 0x201, 3};
  RecordedMachine amd11({with11});
  amd11.run_on(0);
  EXPECT_EQ(topology_bits(amd11).CorePlus_Mask_Width, 5u);
  // Another vendor with the same extended leaves keeps the legacy method: L = 16, K = 1.
  RecordedMachine via({amd_processor(3, 0x000006F2, 0x0000601F, {}, {0, 0x746e6543, 0x736c7561, 0x48727561})});
  via.run_on(0);
  EXPECT_EQ(topology_bits(via).SMT_Mask_Width, 4u);
  EXPECT_EQ(topology_bits(via).CorePlus_Mask_Width, 4u);
}

// The six-core Phenom II X6 of family 10h (80000008h ECX 00003005h, APIC ids 0 to 5): one package of six
// cores, where the legacy method saw one core of six threads.
TEST(Topology, SixCoresOfAFamily10hPackage) {
  std::vector<Rows> cpus;
  for (uint32_t a = 0; a < 6; ++a) cpus.push_back(amd_processor(a, 0x00100FA0, 0x00003005, {}));
  EXPECT_EQ(scan(RecordedMachine(cpus)),
            (std::vector<PackageShape>{{6, 6, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}}}));
}

// Recorded machines whose registers say little: each processor's package, core and thread counts.
TEST(Topology, RecordedMachinesWithFewTopologyLeaves) {
  struct Recorded {
    const char* what;
    const char* recording;
    std::vector<PackageShape> expected;
  };
  const Recorded cases[] = {
      // Leaf 1 EDX 0387FBFFh: HTT clear, so each processor is its package's only one, although leaf 1
      // EBX is 0 (APIC id 0) on both (libcpuid, BSD-2-Clause).
      {"two Pentium III of one APIC id, HTT clear", "fixtures/libcpuid/intel/ia-32/p6/intel-pentium-iii-katmai-dual.raw",
       {{1, 1, {0}, {0}}, {1, 1, {1}, {0}}}},
      // Leaf 0Bh sub-leaf 0 alone (SMT width 1, x2APIC ids 0 to 5 and 8 to 13): 80000008h ECX 0000700Bh
      // gives the core width 7, 8000001Eh EBX 00000100h two threads a core.
      {"Matisse with leaf 0Bh sub-leaf 0 alone", "crafted/vendors/amd-ryzen-5-3600-leaf-0bh-sub-leaf-0-only.raw",
       {{6, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 0, 1, 1, 2, 2, 4, 4, 5, 5, 6, 6}}}},
  };
  for (const Recorded& c : cases)
    EXPECT_EQ(scan(RecordedMachine::load(std::string(LEAFSCOPE_TESTDATA) + "/" + c.recording)), c.expected) << c.what;
}

TEST(Topology, UnreachableProcessorsAreReportedAndLeftOut) {
  struct Picky : RecordedMachine {
    using RecordedMachine::RecordedMachine;
    bool run_on(unsigned p) override { return p != 1 && RecordedMachine::run_on(p); }
  } m({leaf11_processor(0, 0, 2), leaf11_processor(1, 0, 2), leaf11_processor(2, 0, 2)});
  CPU_SYS sys;
  sys.cpu_scan(m);
  EXPECT_EQ(sys.unreachable, std::vector<unsigned>{1});
  ASSERT_EQ(sys.pkgMax, 1u);
  EXPECT_EQ(std::vector<int>(sys.pkg[0]->threadvec, sys.pkg[0]->threadvec + 2), (std::vector<int>{0, 2}));
}

// A `cpuid -r` recording of a machine whose processor 2 is offline: the processors keep the numbers of
// their headings, and the gap is neither read nor reported; the order of the blocks does not matter.
TEST(Topology, ARecordingsProcessorNumbersAreKeptWithTheirGaps) {
  const std::string text =
      "CPU 3:\n"
      "   0x00000000 0x00: eax=0x0000000b ebx=0x00000000 ecx=0x00000000 edx=0x00000000\n"
      "   0x0000000b 0x00: eax=0x00000001 ebx=0x00000002 ecx=0x00000100 edx=0x00000003\n"
      "   0x0000000b 0x01: eax=0x00000002 ebx=0x00000004 ecx=0x00000201 edx=0x00000003\n"
      "CPU 0:\n"
      "   0x00000000 0x00: eax=0x0000000b ebx=0x00000000 ecx=0x00000000 edx=0x00000000\n"
      "   0x0000000b 0x00: eax=0x00000001 ebx=0x00000002 ecx=0x00000100 edx=0x00000000\n"
      "   0x0000000b 0x01: eax=0x00000002 ebx=0x00000004 ecx=0x00000201 edx=0x00000000\n"
      "CPU 1:\n"
      "   0x00000000 0x00: eax=0x0000000b ebx=0x00000000 ecx=0x00000000 edx=0x00000000\n"
      "   0x0000000b 0x00: eax=0x00000001 ebx=0x00000002 ecx=0x00000100 edx=0x00000001\n"
      "   0x0000000b 0x01: eax=0x00000002 ebx=0x00000004 ecx=0x00000201 edx=0x00000001\n";
  RecordedMachine m = RecordedMachine::parse(text, "gap.txt");
  ASSERT_EQ(m.processor_count(), 4u);
  EXPECT_FALSE(m.present(2));
  EXPECT_FALSE(m.run_on(2));
  EXPECT_EQ(m.answer(3, 0x0B, 0).edx, 3u);
  CPU_SYS sys;
  sys.cpu_scan(m);
  EXPECT_TRUE(sys.unreachable.empty());
  EXPECT_EQ(scan(m), (std::vector<PackageShape>{{2, 3, {0, 1, 3}, {0, 0, 1}}}));
}

// Two packages (APIC ids 0, 1 and 4, 5 with a core field of two bits); processor 2, the first of the
// second package, is reached by the scan but no longer when its package is captured: it is reported,
// and the package is captured on processor 3, the next of its own, never on another package's.
TEST(Topology, APackageWhoseFirstProcessorIsLostIsCapturedOnItsNext) {
  struct Fading : RecordedMachine {
    using RecordedMachine::RecordedMachine;
    int visits_to_2 = 0;
    bool run_on(unsigned p) override { return !(p == 2 && ++visits_to_2 > 1) && RecordedMachine::run_on(p); }
  } m({leaf11_processor(0, 1, 2), leaf11_processor(1, 1, 2), leaf11_processor(4, 1, 2), leaf11_processor(5, 1, 2)});
  CPU_SYS sys;
  capture_system(sys, m);
  EXPECT_EQ(sys.unreachable, std::vector<unsigned>{2});
  ASSERT_EQ(sys.pkgMax, 2u);
  ASSERT_EQ(sys.pkg.size(), 2u);
  EXPECT_EQ(sys.pkg[0]->threadvec[0], 0);
  ASSERT_EQ(sys.pkg[1]->threadMax, 1u);
  EXPECT_EQ(sys.pkg[1]->threadvec[0], 3);
  EXPECT_EQ(sys.pkg[1]->cpuid11_tbl[0].edx, 5u) << "the package's rows are processor 3's own";
  EXPECT_EQ(m.visits_to_2, 2) << "processor 2's leaves are not read anywhere else";
  // Without any processor of its own left, the package is left out.
  struct Gone : RecordedMachine {
    using RecordedMachine::RecordedMachine;
    int visits_to_2 = 0, visits_to_3 = 0;
    bool run_on(unsigned p) override {
      if ((p == 2 && ++visits_to_2 > 1) || (p == 3 && ++visits_to_3 > 1)) return false;
      return RecordedMachine::run_on(p);
    }
  } gone({leaf11_processor(0, 1, 2), leaf11_processor(1, 1, 2), leaf11_processor(4, 1, 2), leaf11_processor(5, 1, 2)});
  CPU_SYS none_left;
  capture_system(none_left, gone);
  EXPECT_EQ(none_left.unreachable, (std::vector<unsigned>{2, 3}));
  ASSERT_EQ(none_left.pkg.size(), 1u);
  EXPECT_EQ(none_left.pkg[0]->threadvec[0], 0);
}

}  // namespace
