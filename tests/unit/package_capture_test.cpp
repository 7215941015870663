// Every sub-leaf rule of capture, the two lookups, and the bounds that keep capture finite.
#include <gtest/gtest.h>

#include <cstring>

#include "capture/cpu_sys.h"
#include "recording/recorded_machine.h"

namespace {

using Rows = RecordedMachine::Rows;

// Captures a one-processor machine answering `rows`.
std::unique_ptr<CPU_SYS> capture(const Rows& rows) {
  RecordedMachine m({rows});
  auto sys = std::make_unique<CPU_SYS>();
  capture_system(*sys, m);
  return sys;
}

std::vector<REG32> table(const REG32* rows, uint32_t count) { return std::vector<REG32>(rows, rows + count); }

// A machine counting how often each leaf ran, so that bounded loops can be seen to end.
struct Counting : RecordedMachine {
  using RecordedMachine::RecordedMachine;
  unsigned calls = 0;
  REG32 cpuid(uint32_t leaf, uint32_t sub) override {
    ++calls;
    return RecordedMachine::cpuid(leaf, sub);
  }
};

TEST(PackageCapture, HighestBasicLeafOneLeavesEverySubLeafTableEmpty) {
  const auto sys = capture({{{0, 0}, {1, 0, 0, 0}}, {{1, 0}, {0x633, 0x07000000, 0, 0}}});
  const CPU_PKG& p = *sys->pkg[0];
  EXPECT_EQ(p.cpuid_max, 2u);
  EXPECT_EQ(p.cpuid2_max + p.cpuid4_max + p.cpuid7_max + p.cpuid11_max + p.cpuid13_max, 0u);
  EXPECT_EQ(p.apic[0], 7u);
  EXPECT_EQ(p.x2apic[0], 0u);
  EXPECT_EQ(p.cpuid80000000_max, 0u) << "no leaf 80000000h answer means no extended leaves";
  EXPECT_EQ(p.brand(), "");
}

TEST(PackageCapture, SubLeafRules) {
  const REG32 zero{};
  struct Case {
    const char* what;
    Rows rows;
    CPU_PKG::Table table;
    std::vector<REG32> expected;
    REG32 basic_row;
  };
  const REG32 l2{0x00000001, 1, 2, 3}, l2x3{0x00000003, 4, 5, 6};
  const REG32 c0{0x121, 1, 1, 0}, c1{0x143, 2, 2, 0};
  const REG32 s0{1, 9, 0, 0}, s1{2, 8, 0, 0};
  const REG32 t0{1, 2, 0x100, 0}, t1{4, 8, 0x201, 0};
  const Case cases[] = {
      {"leaf 2 with count 1 runs once", {{{2, 0}, l2}}, CPU_PKG::Table::leaf2, {l2}, l2},
      {"leaf 2 with count 3 runs three times", {{{2, 0}, l2x3}}, CPU_PKG::Table::leaf2, {l2x3, l2x3, l2x3}, l2x3},
      {"leaf 2 with count 0 keeps no rows", {{{2, 0}, {0, 1, 1, 1}}}, CPU_PKG::Table::leaf2, {}, {0, 1, 1, 1}},
      {"leaf 4 up to the null cache type", {{{4, 0}, c0}, {{4, 1}, c1}}, CPU_PKG::Table::leaf4, {c0, c1}, c0},
      {"leaf 4 null at sub-leaf 0", {{{4, 0}, {0x20, 5, 5, 5}}}, CPU_PKG::Table::leaf4, {}, {0x20, 5, 5, 5}},
      {"leaf 7 with EAX 0 at once", {{{7, 0}, {0, 7, 7, 7}}}, CPU_PKG::Table::leaf7, {{0, 7, 7, 7}}, {0, 7, 7, 7}},
      {"leaf 7 keeps the sub-leaf answering EAX 0",
       {{{7, 0}, s0}, {{7, 1}, s1}},
       CPU_PKG::Table::leaf7,
       {s0, s1, zero},
       s0},
      {"leaf 0Bh stops before the all-zero level", {{{11, 0}, t0}, {{11, 1}, t1}}, CPU_PKG::Table::leaf11, {t0, t1}, t0},
      {"leaf 0Bh all zero keeps one row", {{{11, 0}, {0, 0, 0, 3}}}, CPU_PKG::Table::leaf11, {{0, 0, 0, 3}}, {0, 0, 0, 3}},
      {"leaf 0Dh stops at the first EAX 0",
       {{{13, 0}, {7, 1, 1, 1}}, {{13, 1}, {0, 2, 2, 2}}, {{13, 2}, {0x100, 3, 3, 3}}},
       CPU_PKG::Table::leaf13,
       {{7, 1, 1, 1}},
       {7, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    Rows rows = c.rows;
    rows[{0, 0}] = {13, 0, 0, 0};
    const auto sys = capture(rows);
    const CPU_PKG& p = *sys->pkg[0];
    const std::pair<const REG32*, uint32_t> got[] = {
        {p.cpuid_tbl, p.cpuid_max},     {p.cpuid80000000_tbl, p.cpuid80000000_max}, {p.cpuid2_tbl, p.cpuid2_max},
        {p.cpuid4_tbl, p.cpuid4_max},   {p.cpuid7_tbl, p.cpuid7_max},               {p.cpuid11_tbl, p.cpuid11_max},
        {p.cpuid13_tbl, p.cpuid13_max}};
    const auto [rows_got, count] = got[static_cast<int>(c.table)];
    EXPECT_EQ(table(rows_got, count), c.expected) << c.what;
    const uint32_t leaf[] = {0, 0, 2, 4, 7, 11, 13};
    EXPECT_EQ(p.cpuid_tbl[leaf[static_cast<int>(c.table)]], c.basic_row) << c.what;
  }
}

TEST(PackageCapture, ExtendedLeavesAndTheBrand) {
  Rows rows{{{0, 0}, {1, 0, 0, 0}}, {{0x80000000, 0}, {0x80000008, 0, 0, 0}}};
  // "Intel(R) Xeon" ... with no NUL among the 48 bytes.
  const char brand[49] = "0123456789abcdef0123456789ABCDEF0123456789abcdef";
  for (int leaf = 0; leaf < 3; ++leaf) {
    uint32_t r[4];
    std::memcpy(r, brand + 16 * leaf, 16);
    rows[{0x80000002 + leaf, 0}] = {r[0], r[1], r[2], r[3]};
  }
  const auto sys = capture(rows);
  const CPU_PKG& p = *sys->pkg[0];
  EXPECT_EQ(p.cpuid80000000_max, 9u);
  EXPECT_EQ(p.brand(), std::string(brand, 48));
  EXPECT_EQ(p.cpunameA, reinterpret_cast<char*>(&p.cpuid80000000_tbl[2]));
}

TEST(PackageCapture, AbsurdAnswersAreBounded) {
  // A hypervisor may claim every basic leaf, and an enumeration may never reach its terminator.
  Rows rows{{{0, 0}, {0xFFFFFFFF, 0, 0, 0}}, {{0x80000000, 0}, {0xFFFFFFFF, 0, 0, 0}}};
  for (uint32_t s = 0; s < 200; ++s) {
    rows[{4, s}] = {0x121, 0, 0, 0};
    rows[{7, s}] = {1, 0, 0, 0};
    rows[{11, s}] = {1, 1, 0, 0};
    rows[{13, s}] = {1, 0, 0, 0};
  }
  Counting m({rows});
  CPU_SYS sys;
  capture_system(sys, m);
  const CPU_PKG& p = *sys.pkg[0];
  EXPECT_EQ(p.cpuid_max, 0x100u);
  EXPECT_EQ(p.cpuid80000000_max, 0x100u);
  EXPECT_EQ(p.cpuid4_max, 64u);
  EXPECT_EQ(p.cpuid7_max, 64u);
  EXPECT_EQ(p.cpuid11_max, 64u);
  EXPECT_EQ(p.cpuid13_max, 64u);
  EXPECT_LT(m.calls, 2000u);
}

TEST(PackageCapture, LookupsAnswerAsEachThread) {
  Rows cpu0{{{0, 0}, {0x0B, 0, 0, 0}}, {{1, 0}, {0x906EA, 0x00100800, 3, 4}}, {{2, 0}, {0x00000001, 9, 9, 9}},
            {{11, 0}, {1, 2, 0x100, 0}}, {{11, 1}, {4, 8, 0x201, 0}}};
  Rows cpu1 = cpu0;
  cpu1[{1, 0}].ebx = 0x01100800;
  cpu1[{11, 0}].edx = cpu1[{11, 1}].edx = 1;
  RecordedMachine m({cpu0, cpu1});
  CPU_SYS sys;
  capture_system(sys, m);
  const CPU_PKG& p = *sys.pkg[0];
  ASSERT_EQ(p.threadMax, 2u);
  REG32 r;
  p.cpuid_get(0, r, 1);
  EXPECT_EQ(r, p.cpuid_tbl[1]);
  p.cpuid_get(1, r, 1);
  EXPECT_EQ(r, (REG32{0x906EA, 0x01100800, 3, 4}));
  p.cpuidex_get(1, r, 11, 1);
  EXPECT_EQ(r, (REG32{4, 8, 0x201, 1}));
  p.cpuidex_get(1, r, 2, 5);
  EXPECT_EQ(r, p.cpuid_tbl[2]) << "leaf 2 ignores the sub-leaf";
}

TEST(RecordedMachine, ReadsTheRawFormat) {
  RecordedMachine m = RecordedMachine::parse(
      "CPU 0:\n"
      "   0x00000000 0x00: eax=0x0000000d ebx=0x756e6547 ecx=0x6c65746e edx=0x49656e69\r\n"
      "\n"
      "CPU:\n"
      "   0x00000004 0x01: eax=0x1 ebx=0x2 ecx=0x3 edx=0xFFFFFFFF\n",
      "t");
  EXPECT_EQ(m.processor_count(), 2u);
  EXPECT_EQ(m.cpuid(0, 0), (REG32{0xd, 0x756e6547, 0x6c65746e, 0x49656e69}));
  ASSERT_TRUE(m.run_on(1));
  EXPECT_EQ(m.cpuid(4, 1), (REG32{1, 2, 3, 0xFFFFFFFF}));
  EXPECT_EQ(m.cpuid(0, 0), REG32{}) << "an absent row answers zeros";
  EXPECT_FALSE(m.run_on(2));
}

TEST(RecordedMachine, RefusesMalformedRecordingsNamingTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "t:1: 記録が空です"},
      {"   0x00000000 0x00: eax=0x0 ebx=0x0 ecx=0x0 edx=0x0\n", "t:1: 最初の「CPU n:」より前に"},
      {"CPU 0:\nhello\n", "t:2: リーフ"},
      {"CPU 0:\n 0x00000000 0x00: eax=0xZZ ebx=0x0 ecx=0x0 edx=0x0\n", "t:2: 「eax=0x…"},
      {"CPU 0:\n 0x00000000 0x00: eax=0x123456789 ebx=0x0 ecx=0x0 edx=0x0\n", "t:2: 「eax=0x…"},
      {"CPU 0:\n 0x00000000 0x00: eax=0x0 ebx=0x0 ecx=0x0 edx=0x0 junk\n", "t:2: edx の後に余分な文字"},
      {"CPU x:\n", "t:1: プロセッサ番号が"},
  };
  for (const auto& [text, message] : cases) {
    try {
      RecordedMachine::parse(text, "t");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const RecordingError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

}  // namespace

namespace {

std::vector<uint32_t> recorded_subs(const CPU_PKG& p, uint32_t leaf) {
  std::vector<uint32_t> subs;
  for (const LEAF_ROW& row : p.leaf_rows(leaf)) subs.push_back(row.sub);
  return subs;
}

std::vector<uint32_t> upto(uint32_t count) {
  std::vector<uint32_t> subs(count);
  for (uint32_t s = 0; s < count; ++s) subs[s] = s;
  return subs;
}

}  // namespace

// Each enumerated leaf ends by its own manual's rule, and one that never ends is cut at the bound.
TEST(PackageCapture, GeneralTableEnumerationsEndByTheirRules) {
  struct Case {
    const char* what;
    uint32_t leaf;
    Rows rows;
    std::vector<uint32_t> subs;
  };
  Rows endless_cache, endless_level, sgx;
  for (uint32_t s = 0; s < 200; ++s) {
    endless_cache[{0x8000001D, s}] = {0x121, 0, 0, 0};
    endless_level[{0x1F, s}] = {1, 1, 0x100 | s, 0};
  }
  sgx[{0x12, 0}] = {3, 0, 0, 0};
  sgx[{0x12, 1}] = {0x36, 0, 0x1F, 0};
  sgx[{0x12, 2}] = {0x00200001, 0, 0x0F000001, 0};
  sgx[{0x12, 3}] = {0x00400001, 0, 0x0F000001, 0};
  const Case cases[] = {
      {"8000001Dh up to the null cache type, which is not kept",
       0x8000001D,
       {{{0x8000001D, 0}, {0x121, 1, 1, 0}}, {{0x8000001D, 1}, {0x143, 1, 1, 0}}},
       {0, 1}},
      {"8000001Dh that never ends", 0x8000001D, endless_cache, upto(64)},
      {"1Fh keeps the null level that ends it, with its level number",
       0x1F,
       {{{0x1F, 0}, {1, 2, 0x100, 0}}, {{0x1F, 1}, {4, 8, 0x201, 0}}, {{0x1F, 2}, {0, 0, 2, 0}}},
       {0, 1, 2}},
      {"1Fh that never ends", 0x1F, endless_level, upto(64)},
      {"80000026h like 1Fh", 0x80000026, {{{0x80000026, 0}, {1, 2, 0x100, 0}}}, {0, 1}},
      {"14h counts from sub-leaf 0 EAX", 0x14, {{{0x14, 0}, {2, 1, 1, 0}}}, {0, 1, 2}},
      {"14h claiming FFFFFFFFh sub-leaves", 0x14, {{{0x14, 0}, {0xFFFFFFFF, 0, 0, 0}}}, upto(64)},
      {"23h names its sub-leaves by the bits of EAX", 0x23, {{{0x23, 0}, {0xFFFFFFFF, 0, 0, 0}}}, upto(32)},
      {"0Fh by the bits of EDX", 0x0F, {{{0x0F, 0}, {0, 0xFF, 0, 0x2}}}, {0, 1}},
      {"10h by the bits of EBX", 0x10, {{{0x10, 0}, {0, 0xE, 0, 0}}}, {0, 1, 2, 3}},
      {"12h: two fixed sub-leaves, then EPC sections up to an invalid one", 0x12, sgx, {0, 1, 2, 3}},
      {"1Bh invalid at sub-leaf 0 has no targets", 0x1B, {{{0x1B, 0}, {0, 1, 0, 0}}}, {0}},
      {"a leaf whose sub-leaf 0 is all zero keeps that row alone", 0x18, {{{0x18, 1}, {1, 1, 1, 1}}}, {0}},
      {"0Dh components past the table's first gap, by XCR0 and IA32_XSS; an all-zero one is invalid",
       13,
       {{{13, 0}, {0x2E7, 0, 0, 0}},
        {{13, 1}, {0xF, 0, 0x1800, 0}},
        {{13, 2}, {0x100, 0x240, 0, 0}},
        {{13, 5}, {0x40, 0x340, 0, 0}},
        {{13, 7}, {0x400, 0x580, 0, 0}},
        {{13, 8}, {0x80, 0, 1, 0}},
        {{13, 9}, {8, 0x980, 0, 0}},
        {{13, 12}, {0x18, 0, 1, 0}}},
       {5, 7, 9, 12}},
  };
  for (const Case& c : cases) {
    Rows rows = c.rows;
    rows[{0, 0}] = {0x24, 0, 0, 0};
    rows[{0x80000000, 0}] = {0x80000026, 0, 0, 0};
    Counting m({rows});
    CPU_SYS sys;
    capture_system(sys, m);
    const CPU_PKG& p = *sys.pkg[0];
    EXPECT_EQ(recorded_subs(p, c.leaf), c.subs) << c.what;
    EXPECT_LT(m.calls, 2000u) << c.what;
  }
}

// The hypervisor range is read only when leaf 1 says a hypervisor is there, up to the leaf it states.
TEST(PackageCapture, HypervisorRangeIsReadUpToItsStatedHighestLeafAndBounded) {
  struct Case {
    const char* what;
    uint32_t leaf1_ecx;
    uint32_t highest;
    std::vector<uint32_t> leaves;
  };
  const Case cases[] = {
      {"KVM", 0x80000000, 0x40000001, {0x40000000, 0x40000001}},
      {"no hypervisor bit, whatever 40000000h answers", 0, 0x40000001, {}},
      {"a highest leaf below the range", 0x80000000, 0, {0x40000000}},
      {"40000000h claiming FFFFFFFFh", 0x80000000, 0xFFFFFFFF, {}},
  };
  for (const Case& c : cases) {
    Rows rows{{{0, 0}, {1, 0, 0, 0}}, {{1, 0}, {0xA00F11, 0, c.leaf1_ecx, 0}}};
    rows[{0x40000000, 0}] = {c.highest, 0x4B4D564B, 0x564B4D56, 0x4D};
    rows[{0x40000001, 0}] = {0x01007EFB, 0, 0, 0};
    rows[{0x40000100, 0}] = {0x40000101, 1, 1, 1};  // a second range is not read
    const auto sys = capture(rows);
    const CPU_PKG& p = *sys->pkg[0];
    std::vector<uint32_t> leaves;
    for (uint32_t j = 0; j < p.leaf_max; ++j) leaves.push_back(p.leaf_tbl[j].leaf);
    if (c.highest == 0xFFFFFFFF) {
      ASSERT_EQ(leaves.size(), 0x100u) << c.what;
      EXPECT_EQ(leaves.back(), 0x400000FFu) << c.what;
    } else {
      EXPECT_EQ(leaves, c.leaves) << c.what;
    }
  }
}

// A vendor's own range (VIA's and Zhaoxin's C0000000h, Transmeta's 80860000h) is read up to the highest
// leaf its first leaf states, and only on the vendors whose manuals define it: elsewhere those leaves
// answer as the highest basic leaf does.
TEST(PackageCapture, AVendorsOwnRangeIsReadWhereItsManualDefinesIt) {
  struct Case {
    const char* vendor;  // leaf 0's EBX, EDX, ECX
    uint32_t first, highest;
    std::vector<uint32_t> leaves;
  };
  const Case cases[] = {
      {"CentaurHauls", 0xC0000000, 0xC0000001, {0xC0000000, 0xC0000001}},
      {"  Shanghai  ", 0xC0000000, 0xC0000001, {0xC0000000, 0xC0000001}},
      {"GenuineTMx86", 0x80860000, 0x80860001, {0x80860000, 0x80860001}},
      {"GenuineIntel", 0xC0000000, 0xC0000001, {}},
      {"AuthenticAMD", 0xC0000000, 0xC0000001, {}},
      {"CentaurHauls", 0xC0000000, 0xFFFFFFFF, {}},  // a highest leaf past the range's bound
      {"CentaurHauls", 0xC0000000, 0x00000001, {}},  // a highest leaf below the range
  };
  for (const Case& c : cases) {
    uint32_t id[3];
    std::memcpy(id, c.vendor, 12);
    Rows rows{{{0, 0}, {1, id[0], id[2], id[1]}}, {{1, 0}, {0x6F8, 0, 0, 0}}};
    rows[{c.first, 0}] = {c.highest, 0, 0, 0};
    rows[{c.first + 1, 0}] = {0x6F8, 0, 0, 0x1EC33DCC};
    const auto sys = capture(rows);
    const CPU_PKG& p = *sys->pkg[0];
    std::vector<uint32_t> leaves;
    for (uint32_t j = 0; j < p.leaf_max; ++j) leaves.push_back(p.leaf_tbl[j].leaf);
    EXPECT_EQ(leaves, c.leaves) << c.vendor << " " << std::hex << c.highest;
  }
}

// Past the end of an enumeration the lookups answer zeros, as the processor does, so that a replay
// enumerating a leaf finds its end; the topology leaves answer each thread's own x2APIC id.
TEST(PackageCapture, LookupsOfTheGeneralTable) {
  // Two threads of one package by leaf 1 (HTT set, two logical processors, APIC ids 0 and 1).
  Rows cpu0{{{0, 0}, {0x1F, 0, 0, 0}},
            {{1, 0}, {0, 0x00020000, 0, 1u << 28}},
            {{0x1F, 0}, {1, 2, 0x100, 0}},
            {{0x1F, 1}, {4, 8, 0x201, 0}},
            {{0x1F, 2}, {0, 0, 2, 0}},
            {{0x80000000, 0}, {0x8000001D, 0, 0, 0}},
            {{0x8000001D, 0}, {0x121, 1, 1, 0}}};
  Rows cpu1 = cpu0;
  cpu1[{1, 0}].ebx = 0x01020000;
  cpu1[{0x0B, 0}].edx = cpu1[{0x1F, 0}].edx = cpu1[{0x1F, 1}].edx = cpu1[{0x1F, 2}].edx = 7;
  RecordedMachine m({cpu0, cpu1});
  CPU_SYS sys;
  capture_system(sys, m);
  const CPU_PKG& p = *sys.pkg[0];
  ASSERT_EQ(p.threadMax, 2u);
  REG32 r;
  p.cpuidex_get(1, r, 0x1F, 1);
  EXPECT_EQ(r, (REG32{4, 8, 0x201, 7}));
  p.cpuidex_get(0, r, 0x8000001D, 0);
  EXPECT_EQ(r, (REG32{0x121, 1, 1, 0}));
  p.cpuidex_get(0, r, 0x8000001D, 1);
  EXPECT_EQ(r, REG32{}) << "the end of the cache enumeration";
  p.cpuidex_get(0, r, 4, 0);
  EXPECT_EQ(r, REG32{}) << "leaf 4 past its (empty) table";
  p.cpuid_get(0, r, 0x40000000);
  EXPECT_EQ(r, REG32{}) << "no hypervisor recorded";
}
