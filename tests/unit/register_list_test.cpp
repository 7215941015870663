#include "ui/register_list.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "decode/package_kinds.h"
#include "recording/recorded_machine.h"
#include "ui_records.h"
#include "report/register_dump.h"

using namespace ui_test;

namespace {

using Cells = std::vector<std::vector<std::string>>;

Cells cells_of(const std::vector<RegisterRow>& rows) {
  Cells cells;
  for (const RegisterRow& row : rows) cells.push_back(register_cells(row));
  return cells;
}

TEST(RegisterListTest, Columns) {
  EXPECT_EQ(register_columns(), (std::vector<ListColumn>{{"EAX", 96}, {"ECX or 回数", 96}, {"EAX", 96},
                                                         {"EBX", 96}, {"ECX", 96}, {"EDX", 96}}));
}

// Highest basic leaf 0Dh. Each basic row carries EDX 1 and each sub-leaf row EDX 2, so the rows show
// which table they came from; leaf 1 and leaf 0Bh read as the package's first thread sees them.
TEST(RegisterListTest, RowsInRegisterDumpOrder) {
  auto pkg = package(1, {0, 1});
  std::vector<REG32> basic;
  for (uint32_t leaf = 0; leaf <= 0xD; ++leaf) basic.push_back({leaf, 0, 0, 1});
  basic[0].eax = 0xD;
  basic[1].ebx = 0x00100800;
  pkg->set_table(CPU_PKG::Table::basic, basic);
  pkg->set_table(CPU_PKG::Table::leaf2, {{0x2, 0, 0, 2}, {0x2, 1, 0, 2}});
  pkg->set_table(CPU_PKG::Table::leaf4, {{0x4, 0, 0, 2}, {0x4, 1, 0, 2}});
  pkg->set_table(CPU_PKG::Table::leaf7, {{0x7, 0, 0, 2}});
  pkg->set_table(CPU_PKG::Table::leaf11, {{0xB, 0, 0, 2}, {0xB, 1, 0, 2}});
  pkg->set_table(CPU_PKG::Table::leaf13, {{0xD, 0, 0, 2}, {0xD, 1, 0, 2}});
  pkg->set_table(CPU_PKG::Table::extended, {{0x80000002, 0, 0, 0}, {0x80000001, 0, 0, 0}, {0x80000002, 0, 0, 0}});
  pkg->set_ids({0x07, 0x08}, {0x55, 0x56});

  const std::string r = "0x00000000", one = "0x00000001", two = "0x00000002";
  EXPECT_EQ(cells_of(register_rows(*pkg)), (Cells{
      {"0x00000000", "", "0x0000000d", r, r, one},
      {"0x00000001", "", one, "0x07100800", r, one},
      {"0x00000002", "0回目", two, r, r, two},
      {"0x00000002", "1回目", two, one, r, two},
      {"0x00000003", "", "0x00000003", r, r, one},
      {"0x00000004", "0x00000000", "0x00000004", r, r, two},
      {"0x00000004", "0x00000001", "0x00000004", one, r, two},
      {"0x00000005", "", "0x00000005", r, r, one},
      {"0x00000006", "", "0x00000006", r, r, one},
      {"0x00000007", "0x00000000", "0x00000007", r, r, two},
      {"0x00000008", "", "0x00000008", r, r, one},
      {"0x00000009", "", "0x00000009", r, r, one},
      {"0x0000000a", "", "0x0000000a", r, r, one},
      {"0x0000000b", "0x00000000", "0x0000000b", r, r, "0x00000055"},
      {"0x0000000b", "0x00000001", "0x0000000b", one, r, "0x00000055"},
      {"0x0000000c", "", "0x0000000c", r, r, one},
      {"0x0000000d", "", "0x0000000d", r, r, one},
      {"0x80000000", "", "0x80000002", r, r, r},
      {"0x80000001", "", "0x80000001", r, r, r},
      {"0x80000002", "", "0x80000002", r, r, r},
  }));
}

// Leaf 2 with execution count 0 and leaf 4 with no cache give no rows at all; so does a count of 0
// for leaves 7 and 0Bh, and a record without extended leaves ends with the basic ones.
TEST(RegisterListTest, EmptySubLeafTablesGiveNoRows) {
  auto pkg = package(1, {0});
  std::vector<REG32> basic(12, REG32{0, 0, 0, 0});
  basic[0].eax = 0xB;
  pkg->set_table(CPU_PKG::Table::basic, basic);
  std::vector<std::string> leaves;
  for (const RegisterRow& row : register_rows(*pkg)) leaves.push_back(row.leaf);
  EXPECT_EQ(leaves, (std::vector<std::string>{"0x00000000", "0x00000001", "0x00000003", "0x00000005", "0x00000006",
                                              "0x00000008", "0x00000009", "0x0000000a"}));
}

// A record without threads has no ids for the lookups to apply; its rows are listed as stored.
TEST(RegisterListTest, PackageWithoutThreads) {
  auto pkg = package(0, {});
  pkg->set_table(CPU_PKG::Table::basic, {{0xB, 0, 0, 0}, {0x000306A9, 0x01100800, 0, 0}, {}, {}, {}, {}, {}, {},
                                         {}, {}, {}, {}});
  pkg->set_table(CPU_PKG::Table::leaf11, {{1, 2, 0x100, 0x9}});
  const std::vector<RegisterRow> rows = register_rows(*pkg);
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[1], (RegisterRow{"0x00000001", "", {0x000306A9, 0x01100800, 0, 0}}));
  EXPECT_EQ(rows[8], (RegisterRow{"0x0000000b", "0x00000000", {1, 2, 0x100, 0x9}}));
}

// The register dialog and the report's register dump walk the same tables in the same order: every
// dump line of each socket, read back, is the dialog's row of the same position. The recording is a
// two-socket Xeon X5550 from hwloc's x86 tests.
// Each socket's rows of the register dump, as the register list's cells.
std::vector<Cells> dump_cells(const CPU_SYS& sys) {
  std::string dump;
  print_dump(sys, dump);
  const std::size_t results = dump.find("CPUID命令の出力結果\n");
  std::vector<Cells> from_dump;
  if (results == std::string::npos) return from_dump;
  std::istringstream lines(dump.substr(results));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("  パッケージ")) from_dump.emplace_back();
    if (!line.starts_with("\t0x") || from_dump.empty()) continue;
    std::istringstream fields(line);
    std::string leaf, sub, dash, eax, ebx, ecx, edx, comma;
    fields >> leaf;
    if (line.find("\t\t- ") == std::string::npos) fields >> sub;
    fields >> dash >> eax >> comma >> ebx >> comma >> ecx >> edx;
    edx.erase(0, 1);  // the last register follows its comma without a space
    if (leaf == "0x00000002") sub = std::to_string(std::stoul(sub, nullptr, 16)) + "回目";
    from_dump.back().push_back({leaf, sub, eax, ebx, ecx, edx});
  }
  return from_dump;
}

TEST(RegisterListTest, MatchesRegisterDumpOfRecordedTwoSocketXeon) {
  RecordedMachine machine = RecordedMachine::load(kNehalem);
  CPU_SYS sys;
  capture_system(sys, machine);
  ASSERT_EQ(sys.pkgMax, 2u);
  const std::vector<Cells> from_dump = dump_cells(sys);
  ASSERT_EQ(from_dump.size(), 2u);
  for (uint32_t p = 0; p < 2; ++p) {
    const Cells rows = cells_of(register_rows(*sys.pkg[p]));
    EXPECT_EQ(rows, from_dump[p]) << "socket " << p;
    // Leaves 0 and 1, one execution of leaf 2, leaf 3, four caches, leaves 5 and 6, leaf 7, leaves 8 to
    // 0Ah, two levels of leaf 0Bh and nine extended leaves.
    EXPECT_EQ(rows.size(), 2u + 1 + 1 + 4 + 2 + 1 + 3 + 2 + 9) << "socket " << p;
  }
}

// A package's rows copied in the raw form of `cpuid -r` replay as a recording of one processor whose
// register list is the same rows, on a two-socket Xeon, a Zen 5 and a KVM guest (its hypervisor
// leaves); leaf 2's later executions, which the form cannot hold, are the only rows left behind.
TEST(RegisterListTest, CopiedRowsReplay) {
  for (const std::string& path : {kNehalem, std::string(LEAFSCOPE_TESTDATA) + "/fixtures/this-machine/AMD-EPYC-KVM-15cpu.raw",
                                 std::string(LEAFSCOPE_TESTDATA) +
                                     "/fixtures/hwloc/AMD-1Ah-Zen5StrixPoint-RyzenAI9HX370.raw"}) {
    RecordedMachine machine = RecordedMachine::load(path);
    CPU_SYS sys;
    capture_system(sys, machine);
    const std::vector<RegisterRow> rows = register_rows(*sys.pkg.at(0));
    const std::string text = cpuid_r_rows(rows);
    ASSERT_TRUE(text.starts_with("CPU 0:\n   0x00000000 0x00: eax=0x")) << text;
    RecordedMachine copied = RecordedMachine::parse(text, "the clipboard");
    CPU_SYS replayed;
    capture_system(replayed, copied);
    ASSERT_EQ(replayed.pkgMax, 1u) << path;
    std::vector<RegisterRow> expected;
    for (const RegisterRow& row : rows)
      if (row.sub.empty() || row.sub.starts_with("0x") || row.sub == "0回目") expected.push_back(row);
    EXPECT_EQ(cells_of(register_rows(*replayed.pkg[0])), cells_of(expected)) << path;
    // Leaf 2's first execution is the answer a replay gives: the copy keeps it.
    if (path == kNehalem) {
      EXPECT_NE(text.find("\n   0x00000002 0x00: "), std::string::npos) << text;
    }
  }
}

// The same on machines with general-table rows: a Zen 5 (libcpuid's test suite: 8000001Dh, 80000020h,
// 80000026h and leaf 0Dh's later components) and this development machine under KVM (the hypervisor
// leaves), both in the project's test data.
TEST(RegisterListTest, MatchesRegisterDumpWithGeneralTableRows) {
  const char* const recordings[] = {"/fixtures/libcpuid/amd/zen5/amd-ryzen-9-9950x-16-core-processor.raw",
                                    "/fixtures/this-machine/AMD-EPYC-KVM-15cpu.raw"};
  for (const char* recording : recordings) {
    RecordedMachine machine = RecordedMachine::load(std::string(LEAFSCOPE_TESTDATA) + recording);
    CPU_SYS sys;
    capture_system(sys, machine);
    ASSERT_GT(sys.pkg[0]->leaf_max, 0u) << recording;
    const std::vector<Cells> from_dump = dump_cells(sys);
    ASSERT_EQ(from_dump.size(), sys.pkg.size()) << recording;
    for (std::size_t p = 0; p < sys.pkg.size(); ++p) EXPECT_EQ(cells_of(register_rows(*sys.pkg[p])), from_dump[p]) << recording;
  }
}

// A Core i9-13900K from libcpuid's tests, eight performance cores and sixteen efficiency cores: the
// register dialog offers both kinds, the performance kind (processor 0's) first, and each kind's rows
// are those of its own first processor: leaf 1Ah names the kind, leaf 1 gives that processor's APIC
// id. A package of one kind offers none.
TEST(RegisterListTest, KindsOfAHybridPackage) {
  RecordedMachine machine = RecordedMachine::load(std::string(LEAFSCOPE_TESTDATA) +
                                                  "/fixtures/libcpuid/intel/x86-64/raptor-cove/13th-gen-intel-core-i9-13900k.raw");
  CPU_SYS sys;
  capture_system(sys, machine);
  const CPU_PKG& pkg = *sys.pkg.at(0);
  const std::vector<RegisterKind> kinds = register_kinds(pkg);
  ASSERT_EQ(kinds.size(), 2u);
  EXPECT_EQ(kinds[0].entry, "P=パフォーマンスコア");
  EXPECT_EQ(kinds[1].entry, "E=高効率コア");
  EXPECT_EQ(first_register_kind(pkg), 0u);
  const std::vector<PACKAGE_KIND> package_kinds = kinds_of(pkg);
  const uint32_t kind_numbers[] = {0x40, 0x20};
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    ASSERT_EQ(kinds[k].capture, package_kinds[k].capture);
    const uint32_t first = package_kinds[k].processors.at(0);
    std::map<std::string, REG32> rows;
    for (const RegisterRow& row : register_rows(*kinds[k].capture))
      if (row.sub.empty()) rows[row.leaf] = row.regs;
    EXPECT_EQ(rows.at("0x0000001a").eax >> 24, kind_numbers[k]) << kinds[k].entry;
    EXPECT_EQ(rows.at("0x00000001").ebx >> 24, sys.apicvec.at(first) & 0xFF) << kinds[k].entry;
  }
  EXPECT_NE(cells_of(register_rows(*kinds[0].capture)), cells_of(register_rows(*kinds[1].capture)));

  RecordedMachine one_kind = RecordedMachine::load(kNehalem);
  CPU_SYS xeon;
  capture_system(xeon, one_kind);
  EXPECT_TRUE(register_kinds(*xeon.pkg[0]).empty());
  EXPECT_EQ(first_register_kind(*xeon.pkg[0]), 0u);
}

}  // namespace
