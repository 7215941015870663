// The register dump, byte for byte, on a small hand-made machine.
#include <gtest/gtest.h>

#include <cstring>

#include "capture/cpu_sys.h"
#include "base/text_format.h"
#include "report/register_dump.h"
#include "report/analysis.h"

namespace {

// Checks the printed register dump on packages built in memory, so no real processor is read. A
// helper fills a package with predictable registers, two threads and their ids; the tests then
// replace tables, threads or ids, move the package into a CPU_SYS, set pkgMax and compare the
// resulting text. One test pins the whole output, one the optional x2APIC block and the cell
// widths, and the last one counts larger than the stored records.
std::unique_ptr<CPU_PKG> package(uint32_t highest_basic) {
  auto p = std::make_unique<CPU_PKG>();
  std::vector<REG32> basic(highest_basic + 1);
  // Each value carries its leaf and its register, so a swapped row or column shows in the text:
  // leaf 5 gives 0x05, 0x15, 0x25, 0x35.
  for (uint32_t n = 0; n <= highest_basic; ++n) basic[n] = {n, 0x10 + n, 0x20 + n, 0x30 + n};
  // Leaf 0 reports the highest basic leaf in EAX, so package(12) starts its dump with 0x0000000c
  // instead of the loop's 0.
  basic[0].eax = highest_basic;
  p->set_table(CPU_PKG::Table::basic, basic);
  p->set_threads({0, 1}, {0, 0});
  // The second thread's ids differ, 0x01 and 0x1F, so the APIC and x2APIC blocks cannot pass with
  // each other's values.
  p->set_ids({0, 1}, {0, 0x1F});
  return p;
}

TEST(RegisterDump, WholeSectionOfOnePackage) {
  CPU_SYS sys;
  auto p = package(12);
  // Sub-leaf rows are printed in place of the leaf's basic row: leaf 2 shows these three, numbered
  // 0 to 2 under ECX, and its 0x12, 0x22, 0x32 do not appear.
  p->set_table(CPU_PKG::Table::leaf2, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
  p->set_table(CPU_PKG::Table::leaf7, {{0, 0x219c07ab, 0, 0}});
  p->set_table(CPU_PKG::Table::leaf11, {{1, 2, 0x100, 0}, {4, 8, 0x201, 0}});
  p->set_table(CPU_PKG::Table::extended, {{0x80000001, 0, 0, 0}, {0, 0, 0, 0x20100800}});
  // Seven bytes take the six characters and the terminating null.
  std::memcpy(p->name, " Brand", 7);
  // Ownership passes to the system here and p becomes null, so the package must be complete before
  // this line.
  sys.pkg.push_back(std::move(p));
  sys.pkgMax = 1;
  std::string out;
  print_dump(sys, out);
  // Leaf 4 has no sub-leaf rows, so it vanishes; leaf 0Dh is beyond the table; the x2APIC block
  // follows because the basic table holds leaf 0Bh.
  EXPECT_EQ(out,
            "現システムのCPU構成\n"
            "  パッケージ0\t Brand\n"
            "CPUID命令の出力結果\n"
            "  パッケージ0\t Brand\n"
            "    レジスタ\n"
            "\tin EAX     in ECX     \t- out EAX    , out EBX     , out ECX    , out EDX\n"
            "\t0x00000000\t\t- 0x0000000c , 0x00000010 , 0x00000020 ,0x00000030 \n"
            "\t0x00000001\t\t- 0x00000001 , 0x00000011 , 0x00000021 ,0x00000031 \n"
            "\t0x00000002 0x00000000\t- 0x00000001 , 0x00000002 , 0x00000003 ,0x00000004 \n"
            "\t0x00000002 0x00000001\t- 0x00000005 , 0x00000006 , 0x00000007 ,0x00000008 \n"
            "\t0x00000002 0x00000002\t- 0x00000009 , 0x0000000a , 0x0000000b ,0x0000000c \n"
            "\t0x00000003\t\t- 0x00000003 , 0x00000013 , 0x00000023 ,0x00000033 \n"
            "\t0x00000005\t\t- 0x00000005 , 0x00000015 , 0x00000025 ,0x00000035 \n"
            "\t0x00000006\t\t- 0x00000006 , 0x00000016 , 0x00000026 ,0x00000036 \n"
            "\t0x00000007 0x00000000\t- 0x00000000 , 0x219c07ab , 0x00000000 ,0x00000000 \n"
            "\t0x00000008\t\t- 0x00000008 , 0x00000018 , 0x00000028 ,0x00000038 \n"
            "\t0x00000009\t\t- 0x00000009 , 0x00000019 , 0x00000029 ,0x00000039 \n"
            "\t0x0000000a\t\t- 0x0000000a , 0x0000001a , 0x0000002a ,0x0000003a \n"
            "\t0x0000000b 0x00000000\t- 0x00000001 , 0x00000002 , 0x00000100 ,0x00000000 \n"
            "\t0x0000000b 0x00000001\t- 0x00000004 , 0x00000008 , 0x00000201 ,0x00000000 \n"
            "\t0x0000000c\t\t- 0x0000000c , 0x0000001c , 0x0000002c ,0x0000003c \n"
            "\t0x80000000\t\t- 0x80000001 , 0x00000000 , 0x00000000 ,0x00000000 \n"
            "\t0x80000001\t\t- 0x00000000 , 0x00000000 , 0x00000000 ,0x20100800 \n"
            "    APIC CPUID in EAX=1 out EBX[31:24]\n"
            "\tThread\t    0     1 \n"
            "\tAPIC\t 0x00  0x01 \n"
            "    x2APIC CPUID in EAX=11 out EDX\n"
            "\n\tx2APIC\t\tThread\t     0      1 \n"
            "0x0000 0x001f \n");
}

TEST(RegisterDump, NoX2ApicBlockBelowLeaf0BhAndWideValuesWidenTheirCells) {
  CPU_SYS sys;
  for (int i = 0; i < 2; ++i) {
    // Highest leaf 0Ah is one short of 0Bh, the leaf that brings the x2APIC block.
    auto p = package(10);
    std::vector<int> threads(101);
    std::vector<DWORD> apic(101);
    for (int t = 0; t < 101; ++t) threads[t] = t, apic[t] = static_cast<DWORD>(t == 100 ? 0x100 : t);
    p->set_threads(threads, std::vector<int>(101));
    p->set_ids(apic, std::vector<DWORD>(101));
    sys.pkg.push_back(std::move(p));
  }
  sys.pkgMax = 2;
  std::string out;
  print_dump(sys, out);
  EXPECT_EQ(out.find("x2APIC"), std::string::npos);
  // The last cell is seven characters in both rows, as " 0x100 " needs, while 99 keeps six, as in
  // " 0x63 "; hence four spaces before 100 and not three.
  EXPECT_NE(out.find("   99    100 \n"), std::string::npos);
  EXPECT_NE(out.find(" 0x63  0x100 \n"), std::string::npos);
  EXPECT_NE(out.find("  パッケージ1\t\n"), std::string::npos) << "an empty brand leaves the line's tab";
}

}  // namespace

// A record whose package count claims more than it holds (a hand-built or emulated system): every
// reader goes by the records there are, and a cache count past the rows held reads no row beyond them.
TEST(PackagesInUse, CountsPastTheRecordsReadNothingBeyondThem) {
  auto make = [](uint32_t claimed_packages, uint32_t claimed_rows) {
    CPU_SYS sys;
    auto p = package(4);
    p->cache = {CACHE_INFO{0xFF, kDataCache, 1, 8, 32, 64, 1, 1, 0, nullptr}};
    p->cacheMax = claimed_rows;
    sys.pkg.push_back(std::move(p));
    sys.pkgMax = claimed_packages;
    std::string out;
    print_dump(sys, out);
    print_analysis(sys, out);
    return out;
  };
  EXPECT_EQ(make(3, 1), make(1, 1));
  EXPECT_EQ(make(1, 5), make(1, 1));
  // Shows that the compared texts really contain the cache row, since two outputs lacking it would
  // also be equal.
  EXPECT_NE(make(1, 1).find("Data Cache"), std::string::npos);
}
