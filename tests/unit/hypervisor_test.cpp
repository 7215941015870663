// The hypervisor's signature and highest leaf, in the analysis and the summary list.
#include "decode/hypervisor.h"

#include <gtest/gtest.h>

#include <cstring>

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

TEST(Hypervisor, AnalysisBlockSaysWhatTheRegistersSay) {
  struct Case {
    char bytes[13];
    uint32_t highest;
    const char* expected;
  };
  const Case cases[] = {
      {"Microsoft Hv", 0xFFFFFFFF, "    CPUID in EAX=0x40000000\n\t\tハイパーバイザー Microsoft Hv\n\t\t最大リーフ 0xffffffff\n"},
      {"\0\0\0\0\0\0\0\0\0\0\0\0", 0, "    CPUID in EAX=0x40000000\n\t\tハイパーバイザー 不明\n\t\t最大リーフ 0x00000000\n"},
  };
  std::string out;
  for (const Case& c : cases) {
    CPU_PKG p;
    p.set_leaf_rows({{0x40000000, 0, leaf_40000000(c.highest, c.bytes)}});
    out.clear();
    print_hypervisor(p, out);
    EXPECT_EQ(out, c.expected);
  }
  CPU_PKG physical;
  out.clear();
  print_hypervisor(physical, out);
  EXPECT_EQ(out, "");
}

// A virtual machine gets an eleventh row after the ten, so every row of a physical machine keeps its
// place; a hypervisor that gives no signature is still named as one.
TEST(Hypervisor, SummaryListRowAfterTheEleven) {
  struct Case {
    char bytes[13];
    const char* cell;
  };
  const Case cases[] = {{"KVMKVMKVM\0\0\0", "KVMKVMKVM"}, {"\0\0\0\0\0\0\0\0\0\0\0\0", "不明"}};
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
