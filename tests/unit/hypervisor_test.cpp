// The hypervisor's signature and highest leaf, in the analysis and the summary list.
#include "decode/hypervisor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "recording/recorded_machine.h"
#include "report/analysis.h"
#include "ui/summary_list.h"
#include "ui_records.h"

using namespace ui_test;

namespace {

REG32 leaf_40000000(uint32_t highest, const char (&signature)[13]) {
  REG32 r{highest, 0, 0, 0};
  std::memcpy(&r.ebx, signature, 4);
  std::memcpy(&r.ecx, signature + 4, 4);
  std::memcpy(&r.edx, signature + 8, 4);
  return r;
}

// The signatures of the common hypervisors, and bytes a hostile one could put there.
TEST(Hypervisor, SignatureIsTheTwelveBytesMadeSafe) {
  struct Case {
    char bytes[13];
    const char* expected;
  };
  const Case cases[] = {
      {"KVMKVMKVM\0\0\0", "KVMKVMKVM"},
      {"Microsoft Hv", "Microsoft Hv"},
      {"VMwareVMware", "VMwareVMware"},
      {"bhyve bhyve ", "bhyve bhyve "},
      {"\x1b[2J\r\n\x7f\xff\x82\xa0" "ab", "?[2J??????ab"},
      {"\0KVMKVMKVM\0\0", ""},
  };
  for (const Case& c : cases) {
    CPU_PKG p;
    p.set_leaf_rows({{0x40000000, 0, leaf_40000000(0x40000001, c.bytes)}});
    EXPECT_EQ(hypervisor_signature(p), std::optional<std::string>(c.expected)) << c.expected;
    EXPECT_EQ(hypervisor_highest_leaf(p), std::optional<uint32_t>(0x40000001));
  }
  CPU_PKG physical;
  EXPECT_EQ(hypervisor_signature(physical), std::nullopt);
  EXPECT_EQ(hypervisor_highest_leaf(physical), std::nullopt);
}

// A hypervisor is named only where leaf 40000000h's EAX is a highest leaf of the hypervisor range (or
// 0 beside a signature, as KVM's early hosts answered); otherwise leaf 1 ECX bit 31 stands alone.
TEST(Hypervisor, AnalysisBlockSaysWhatTheRegistersSay) {
  struct Case {
    char bytes[13];
    uint32_t highest;
    const char* expected;
  };
  const char* const kBitAlone = "    CPUID in EAX=0x40000000\n\t\tハイパーバイザーのリーフなし (リーフ1 ECX ビット31 のみ)\n";
  const Case cases[] = {
      {"Microsoft Hv", 0x4000000B, "    CPUID in EAX=0x40000000\n\t\tハイパーバイザー Microsoft Hv\n\t\t最大リーフ 0x4000000b\n"},
      {"\0\0\0\0\0\0\0\0\0\0\0\0", 0x40000000, "    CPUID in EAX=0x40000000\n\t\tハイパーバイザー 不明\n\t\t最大リーフ 0x40000000\n"},
      {"KVMKVMKVM\0\0\0", 0, "    CPUID in EAX=0x40000000\n\t\tハイパーバイザー KVMKVMKVM\n\t\t最大リーフ 0x00000000\n"},
      {"\0\0\0\0\0\0\0\0\0\0\0\0", 0, kBitAlone},
      {"Microsoft Hv", 0xFFFFFFFF, kBitAlone},
      {"Microsoft Hv", 0x40000100, kBitAlone},
  };
  std::string out;
  for (const Case& c : cases) {
    CPU_PKG p;
    p.set_table(CPU_PKG::Table::basic, {{1, 0, 0, 0}, {0x000306A9, 0, 1u << 31, 0}});
    p.set_leaf_rows({{0x40000000, 0, leaf_40000000(c.highest, c.bytes)}});
    out.clear();
    print_hypervisor(p, out);
    EXPECT_EQ(out, c.expected) << std::hex << c.highest;
  }
  CPU_PKG physical;
  out.clear();
  print_hypervisor(physical, out);
  EXPECT_EQ(out, "");
}

// The VIA Samuel (highest leaf 1) sets leaf 1 ECX bit 31 (C1705F8Ch) long before hypervisors, and
// answers nothing at 40000000h: no hypervisor is named anywhere (libcpuid, BSD-2-Clause).
TEST(Hypervisor, AProcessorFromBeforeHypervisorsNamesNone) {
  RecordedMachine machine =
      RecordedMachine::load(std::string(LEAFSCOPE_TESTDATA) + "/fixtures/libcpuid/via/samuel/via-samuel.raw");
  CPU_SYS sys;
  capture_system(sys, machine);
  const CPU_PKG& pkg = *sys.pkg[0];
  EXPECT_EQ(hypervisor_signature(pkg), std::nullopt);
  EXPECT_TRUE(hypervisor_bit_without_leaves(pkg));
  std::string out;
  print_hypervisor(pkg, out);
  EXPECT_EQ(out, "    CPUID in EAX=0x40000000\n\t\tハイパーバイザーのリーフなし (リーフ1 ECX ビット31 のみ)\n");
  EXPECT_EQ(summary_list(sys).labels.size(), 11u) << "no 仮想マシン row";
}

// A virtual machine gets an eleventh row after the ten, so every row of a physical machine keeps its
// place; the row names the product beside a signature it knows, and a hypervisor that gives no
// signature is still named as one.
TEST(Hypervisor, SummaryListRowAfterTheEleven) {
  struct Case {
    char bytes[13];
    const char* cell;
  };
  const Case cases[] = {
      {"KVMKVMKVM\0\0\0", "KVMKVMKVM (KVM)"},
      {"Microsoft Hv", "Microsoft Hv (Hyper-V)"},
      {"VMwareVMware", "VMwareVMware (VMware)"},
      {"XenVMMXenVMM", "XenVMMXenVMM (Xen)"},
      {"VBoxVBoxVBox", "VBoxVBoxVBox (VirtualBox)"},
      {"TCGTCGTCGTCG", "TCGTCGTCGTCG (QEMU TCG)"},
      {" lrpepyh  vr", " lrpepyh  vr (Parallels)"},
      {"bhyve bhyve ", "bhyve bhyve  (bhyve)"},
      {"ACRNACRNACRN", "ACRNACRNACRN (ACRN)"},
      {"KVMKVMKVMKVM", "KVMKVMKVMKVM"},  // the whole 12 bytes: no known signature
      {"\0\0\0\0\0\0\0\0\0\0\0\0", "不明"},
  };
  for (const Case& c : cases) {
    auto pkg = package(1, {0});
    pkg->set_leaf_rows({{0x40000000, 0, leaf_40000000(0x40000001, c.bytes)}});
    const SummaryList list = summary_list(system_of(std::move(pkg)));
    ASSERT_EQ(list.labels.size(), 12u);
    EXPECT_EQ(list.labels[11], "仮想マシン");
    ASSERT_EQ(list.cells[0].size(), 12u);
    EXPECT_EQ(list.cells[0][11], c.cell);
  }
  EXPECT_EQ(summary_list(system_of(package(1, {0}))).labels.size(), 11u);
}

}  // namespace
