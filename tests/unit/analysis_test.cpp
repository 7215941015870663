// The analysis section of the report: each block on hand-built packages, and the whole section of
// three recorded machines against reviewed goldens.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "cache_records.h"
#include "report/analysis.h"

namespace {

using cache_test::leaf4;
using cache_test::package;
using cache_test::Shape;

template <typename Block>
std::string text_of(Block block, const CPU_PKG& pkg) {
  std::string out;
  block(pkg, out);
  return out;
}

TEST(PrintDesc, OneLinePerEntryAndNothingFor40h) {
  const auto pkg = package(Shape{});  // family 6
  const struct {
    uint8_t desc;
    const char* expected;
  } cases[] = {
      {0x2C, "Data Cache L1 8way 32kb line size 64\n"},
      {0x30, "Instruction Cache L1 8way 32kb line size 64\n"},
      {0x49, "Unified Cache L2 16way 4096kb line size 64\n"},
      {0xEC, "Unified Cache L3 24way 24576kb line size 64\n"},
      {0x70, "Trace Cache L1 8way 12kμOPs\n"},
      {0x40, ""},
  };
  for (const auto& c : cases) {
    std::string out;
    print_desc(*pkg->cache_find(c.desc), out);
    EXPECT_EQ(out, c.expected) << std::hex << int{c.desc};
  }
}

TEST(PrintLeaf2, DescriptorLinesFollowEachExecution) {
  struct Case {
    const char* what;
    std::vector<REG32> leaf2;
    const char* expected;
  };
  const Case cases[] = {
      {"2Ch B4h 30h 49h in EDX on family 6: B4h, a TLB, writes its TLB line",
       {{0x00000001, 0, 0, 0x2CB43049}},
       "    CPUID in EAX=0x00000002\n"
       "\t1回目\t0x00000001 , 0x00000000 , 0x00000000 ,0x2cb43049 \n"
       "\t2c Data Cache L1 8way 32kb line size 64\n"
       "\tb4 Data TLB           L1   4way  256 entries pages 4K\n"
       "\t30 Instruction Cache L1 8way 32kb line size 64\n"
       "\t49 Unified Cache L2 16way 4096kb line size 64\n"
       "\n"},
      {"40h is its prefix alone; bit 31 hides EBX; the top byte of ECX is a descriptor",
       {{0x00704002, 0x80000030, 0x0D000000, 0}, {0, 0, 0, 0x00000040}},
       "    CPUID in EAX=0x00000002\n"
       "\t1回目\t0x00704002 , 0x80000030 , 0x0d000000 ,0x00000000 \n"
       "\t70 Trace Cache L1 8way 12kμOPs\n"
       "\t40 \t0d Data Cache L1 4way 16kb line size 64\n"
       "\t2回目\t0x00000000 , 0x00000000 , 0x00000000 ,0x00000040 \n"
       "\t40 \n"},
      {"no executions", {}, "    CPUID in EAX=0x00000002\n\n"},
      {"the prefetch descriptors, and 63h naming two TLBs",
       {{0x0063F001, 0, 0, 0}},
       "    CPUID in EAX=0x00000002\n"
       "\t1回目\t0x0063f001 , 0x00000000 , 0x00000000 ,0x00000000 \n"
       "\t63 Data TLB           L1   4way   32 entries pages 2M/4M\n"
       "\t63 Data TLB           L1   4way    4 entries pages 1G\n"
       "\tf0 64-byte prefetching\n"
       "\n"},
  };
  for (const Case& c : cases) {
    Shape s;
    s.leaf2 = c.leaf2;
    EXPECT_EQ(text_of(print_leaf2, *package(s)), c.expected) << c.what;
  }
}

TEST(PrintLeaf2, ShowsTheLeaf2ViewWhereLeaf4ReplacedTheRow) {
  Shape s;
  s.leaf2 = {{0x00000001, 0, 0, 0x0000002C}};
  s.leaf4 = {leaf4(1, 1, 12, 64, 64, 1)};
  const auto pkg = package(s);
  ASSERT_EQ(pkg->cache[0].desc, 0xFF);
  EXPECT_EQ(text_of(print_leaf2, *pkg),
            "    CPUID in EAX=0x00000002\n"
            "\t1回目\t0x00000001 , 0x00000000 , 0x00000000 ,0x0000002c \n"
            "\t2c Data Cache L1 8way 32kb line size 64\n"
            "\n");
}

TEST(PrintLeaf4, WholeSubLeafBlock) {
  Shape s;
  REG32 fully = leaf4(3, 3, 16, 64, 8192, 16, 4);
  fully.eax |= 1u << 9;
  s.leaf4 = {leaf4(1, 1, 8, 64, 64, 2, 4), fully};
  EXPECT_EQ(text_of(print_leaf4, *package(s)),
            "    CPUID in EAX=0x00000004\tECX=0x00000000\n"
            "\t1Level Data Cache  4core\n"
            "\tSelf Initializing Not Fully Associatve\n"
            "\t2Threads LineSize 64 Physical Line Partions 1\n"
            "\t8Ways 64Sets\n"
            "\t\t32768bytes 32kbytes\n"
            "    CPUID in EAX=0x00000004\tECX=0x00000001\n"
            "\t3Level Unified Cache  4core\n"
            "\tSelf Initializing Fully Associatve\n"
            "\t16Threads LineSize 64 Physical Line Partions 1\n"
            "\t16Ways 8192Sets\n"
            "\t\t8388608bytes 8192kbytes 8.0Mbytes\n");
}

TEST(PrintLeaf4, SizeLine) {
  const struct {
    uint32_t ways, line, sets, partitions;
    const char* expected;
  } cases[] = {
      {1, 64, 8, 1, "\t\t512bytes\n"},
      {1, 1, 1023, 1, "\t\t1023bytes\n"},
      {8, 64, 64, 1, "\t\t32768bytes 32kbytes\n"},
      {16, 64, 1024, 1, "\t\t1048576bytes 1024kbytes 1.0Mbytes\n"},
      {8, 64, 2048, 2, "\t\t2097152bytes 2048kbytes 2.0Mbytes\n"},
      {12, 64, 2048, 1, "\t\t1572864bytes 1536kbytes 1.5Mbytes\n"},
      {16, 64, 8192, 1, "\t\t8388608bytes 8192kbytes 8.0Mbytes\n"},
  };
  for (const auto& c : cases) {
    Shape s;
    s.leaf4 = {leaf4(3, 2, c.ways, c.line, c.sets, 1, 1, c.partitions)};
    const std::string text = text_of(print_leaf4, *package(s));
    EXPECT_EQ(text.substr(text.rfind("\t\t")), c.expected);
  }
}

TEST(PrintLeaf4, TypeNamesAndTheNullSubLeaf) {
  Shape s;
  s.leaf4 = {leaf4(4, 1, 8, 1, 1, 1), leaf4(7, 1, 8, 1, 1, 1), {0, 0, 0, 0}, leaf4(1, 1, 8, 64, 64, 1)};
  const std::string text = text_of(print_leaf4, *package(s));
  EXPECT_NE(text.find("\t1Level Trace Cache  1core\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t1Level null  1core\n"), std::string::npos) << text;
  // A null sub-leaf writes its heading and ends the block.
  EXPECT_EQ(text.substr(text.rfind("    CPUID")), "    CPUID in EAX=0x00000004\tECX=0x00000002\n");
}

TEST(PrintLeaf4, NoSubLeavesNoOutput) { EXPECT_EQ(text_of(print_leaf4, *package(Shape{})), ""); }

TEST(PrintLeaf1, WholeBlock) {
  Shape s;
  s.signature = 0x000306A9;
  s.leaf1_ebx = 0x01100800;
  s.leaf1_ecx = (1u << 22) | 1u;
  s.leaf1_edx = (1u << 19) | 1u;
  s.leaf4 = {leaf4(1, 1, 8, 64, 64, 2, 8)};
  EXPECT_EQ(text_of(print_leaf1, *package(s)),
            "    CPUID in EAX=0x00000001\n"
            "\tEAX\n"
            "\t\tFamily 6,Model a,Stepping 9\n"
            "\t\tExt Family 06,Ext Model 3a\n"
            "\tAPIC\t0x01\n"
            "\tブランドindex\t0x00\n"
            "\tラインサイズ 64\n"
            "\t論理プロセッサ\t16\n"
            "\tECX\t0x00400001\n"
            "\t\t22:MOVBE命令 \n"
            "\t\t00:ストリーミングSIMD拡張命令3\n"
            "\tEDX\t0x00080001\n"
            "\t\t19:CFLUSH命令 \n"
            "\t\t00:オンチップFPU\n"
            "\t\tSMT_Mask_Width\t1\n"
            "\t\tCorePlus_Mask_Width\t4\n");
}

// The two lines of a leaf 1 block that start with the given text.
std::string lines_starting(const std::string& text, const std::string& a, const std::string& b) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(a, 0) == 0 || line.rfind(b, 0) == 0) out += line + "\n";
  return out;
}

TEST(PrintLeaf1, DisplayFamilyAndModel) {
  const struct {
    uint32_t signature;
    const char* expected;
  } cases[] = {
      {0x000306A9, "\t\tFamily 6,Model a,Stepping 9\n\t\tExt Family 06,Ext Model 3a\n"},
      {0x00000F29, "\t\tFamily f,Model 2,Stepping 9\n\t\tExt Family 0f,Ext Model 02\n"},
      {0x00100F42, "\t\tFamily f,Model 4,Stepping 2\n\t\tExt Family 10,Ext Model 04\n"},
      {0x00A60F12, "\t\tFamily f,Model 1,Stepping 2\n\t\tExt Family 19,Ext Model 61\n"},
      {0x00010543, "\t\tFamily 5,Model 4,Stepping 3\n\t\tExt Family 05,Ext Model 04\n"},
      {0x000307B2, "\t\tFamily 7,Model b,Stepping 2\n\t\tExt Family 07,Ext Model 3b\n"},  // Zhaoxin KX-6000
  };
  for (const auto& c : cases) {
    Shape s;
    s.signature = c.signature;
    EXPECT_EQ(lines_starting(text_of(print_leaf1, *package(s)), "\t\tFamily", "\t\tExt"), c.expected);
  }
}

TEST(PrintLeaf1, LegacyMaskWidths) {
  const struct {
    uint32_t logical, core_ids;  // leaf 1 EBX[23:16], leaf 4 EAX[31:26] + 1 (0: no leaf 4)
    const char* expected;
  } cases[] = {
      {16, 8, "\t\tSMT_Mask_Width\t1\n\t\tCorePlus_Mask_Width\t4\n"},
      {2, 1, "\t\tSMT_Mask_Width\t1\n\t\tCorePlus_Mask_Width\t1\n"},
      {4, 4, "\t\tSMT_Mask_Width\t0\n\t\tCorePlus_Mask_Width\t2\n"},
      {2, 0, "\t\tSMT_Mask_Width\t1\n\t\tCorePlus_Mask_Width\t1\n"},
      {0, 0, "\t\tSMT_Mask_Width\t0\n\t\tCorePlus_Mask_Width\t0\n"},
      {1, 2, "\t\tSMT_Mask_Width\t0\n\t\tCorePlus_Mask_Width\t1\n"},
  };
  for (const auto& c : cases) {
    Shape s;
    s.leaf1_ebx = c.logical << 16;
    if (c.core_ids) s.leaf4 = {leaf4(1, 1, 8, 64, 64, 1, c.core_ids)};
    EXPECT_EQ(lines_starting(text_of(print_leaf1, *package(s)), "\t\tSMT", "\t\tCorePlus"), c.expected)
        << c.logical << " " << c.core_ids;
  }
}

TEST(PrintLeaf7, SubLeaf0BitsByName) {
  const struct {
    uint32_t ebx, ecx;
    const char* expected;
  } cases[] = {
      {0, 1, "    CPUID in EAX=0x00000007\n\tEBX\t0x00000000\n\tECX\t0x00000001\n\t\t00:PREFETCHWT1\n"},
      {0, 2, "    CPUID in EAX=0x00000007\n\tEBX\t0x00000000\n\tECX\t0x00000002\n\t\t01:AVX512VBMI\n"},
      // A bit the fixed table calls reserved takes the feature table's name where a manual defines it
      // (bit 31, PKS) and stays reserved where none does (bit 26).
      {0x80000420, 0x84000000,
       "    CPUID in EAX=0x00000007\n\tEBX\t0x80000420\n\t\t31:AVX512VL\n\t\t10:INVPCID\n"
       "\t\t05:AVX2  instructions\n\tECX\t0x84000000\n"
       "\t\t31:protection keys for supervisor-mode pages (pks)\n\t\t26:Reserved\n"},
  };
  for (const auto& c : cases) {
    Shape s;
    s.leaf7 = {{1, c.ebx, c.ecx, 0}, {0, 0xFFFFFFFF, 0xFFFFFFFF, 0}};  // sub-leaf 1 is not analysed
    EXPECT_EQ(text_of(print_leaf7, *package(s)), c.expected);
  }
}

TEST(PrintLeaf10, WholeBlockEveryEbxBit) {
  Shape s;
  s.basic[10] = {0x07300403, 0x80000041, 0, 0x00000603};
  EXPECT_EQ(text_of(print_leaf10, *package(s)),
            "    CPUID in EAX=0x0000000A\n"
            "\tEAX\t0x07300403\n"
            "\t\tリビジョン 3\n"
            "\t\t1論理プロセッサーに対するPeMoカウンター数 4\n"
            "\t\tPeMoカウンターのビット幅 48\n"
            "\t\tEBXビットベクター長 7\n"
            "\t\t31:Reserved\n"
            "\t\t06:branch mispredicts retired event unavailable\n"
            "\t\t00:core cycles event unavailable\n"
            "\t\t固定機能PeMoカウンターの数 3\n"
            "\t\t固定機能PeMoカウンターのビット幅 48\n");
}

TEST(PrintLeaf11, EverySubLeafAndTheReservedType) {
  Shape s;
  s.leaf11 = {{1, 2, 0x100, 5}, {0x10, 8, 0x201, 5}, {0, 0, 0x302, 5}};
  EXPECT_EQ(text_of(print_leaf11, *package(s)),
            "    CPUID in EAX=0x0000000B ECX=0x00000000\n"
            "\tEAX\t0x00000001\n\t\tシフト長1\n\tEBX\t0x00000002\n\t\tlevel 2\n"
            "\tECX\t0x00000100\n\t\tECXinput 0\n\t\ttype 1 SMT\n"
            "    CPUID in EAX=0x0000000B ECX=0x00000001\n"
            "\tEAX\t0x00000010\n\t\tシフト長16\n\tEBX\t0x00000008\n\t\tlevel 8\n"
            "\tECX\t0x00000201\n\t\tECXinput 1\n\t\ttype 2 Core\n"
            "    CPUID in EAX=0x0000000B ECX=0x00000002\n"
            "\tEAX\t0x00000000\n\t\tシフト長0\n\tEBX\t0x00000000\n\t\tlevel 0\n"
            "\tECX\t0x00000302\n\t\tECXinput 2\n\t\ttype 3 Reserved\n");
}

TEST(PrintCache, RowsFromLeaf2AloneAndTheTraceCache) {
  // Pentium 4 with Hyper-Threading: 40h, an L1 data cache, the trace cache and an L2, all from leaf 2.
  Shape s;
  s.signature = 0x00000F29;
  s.leaf2 = {{0x665B5001, 0, 0, 0x007B7040}};
  s.apic = {0, 1};
  EXPECT_EQ(text_of(print_cache, *package(s)),
            "    キャッシュ構成\n"
            "\tData Cache         L1  4way 8kb line size 64 / 0 thread\n"
            "\t  Thread\t    0  1\n"
            "\t  Cache ID\t    -  -\n"
            "\t   Trace Cache\tL1  8way 12kμOPs / 2 thread\n"
            "\tUnified Cache      L2  8way 512kb line size 64 / 0 thread\n"
            "\t  Thread\t    0  1\n"
            "\t  Cache ID\t    -  -\n");
}

TEST(PrintCache, RowsFromLeaf4ShowTheirCacheIds) {
  Shape s;
  s.leaf4 = {leaf4(1, 1, 8, 64, 64, 2), leaf4(2, 1, 8, 64, 64, 2), leaf4(3, 3, 16, 64, 8192, 16)};
  s.apic = {0, 1, 2, 3};
  s.cores = 2;
  EXPECT_EQ(text_of(print_cache, *package(s)),
            "    キャッシュ構成\n"
            "\tData Cache         L1  8way 32kb line size 64 / 2 thread\n"
            "\t  Thread\t    0  1  2  3\n"
            "\t  Cache ID\t    0  1  0  1\n"
            "\tInstruction Cache  L1  8way 32kb line size 64 / 2 thread\n"
            "\t  Thread\t    0  1  2  3\n"
            "\t  Cache ID\t    0  1  0  1\n"
            "\tUnified Cache      L3 16way 8192kb line size 64 / 4 thread\n"
            "\t  Thread\t    0  1  2  3\n"
            "\t  Cache ID\t    0  1  2  3\n");
}

// The headings of the leaf blocks, in the order written.
std::vector<std::string> leaf_headings(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("    CPUID in EAX=", 0) == 0) out.push_back(line.substr(17, 10));
  return out;
}

TEST(PrintAnalysis, LeafBlocksInLeafOrder) {
  Shape s;
  s.leaf4 = {leaf4(1, 1, 8, 64, 64, 1)};
  s.leaf7 = {{0, 0, 0, 0}};
  s.leaf11 = {{1, 1, 0x100, 0}};
  s.highest = 13;
  s.extended = std::vector<REG32>(9);
  s.extended[8] = {0x0000302E, 0, 0, 0};
  std::string out;
  print_package_analysis(*package(s), 0, out);
  // The fixed blocks in their order, with the blocks of the other leaves that hold feature bits
  // between them in leaf order; 80000008h's EBX joins its fixed block.
  EXPECT_EQ(leaf_headings(out), (std::vector<std::string>{"0x00000001", "0x00000002", "0x00000004", "0x00000005",
                                                          "0x00000006", "0x00000007", "0x0000000A", "0x0000000B",
                                                          "0x0000000D", "0x80000001", "0x80000007", "0x80000008"}));
  EXPECT_EQ(out.substr(out.rfind("    CPUID")),
            "    CPUID in EAX=0x80000008\n\t\t仮想アドレスサイズ 48bit\n\t\t物理アドレスサイズ 46bit\n\tEBX\t0x00000000\n");

  s.highest = 2;
  s.extended.resize(8);  // highest extended leaf 80000007h
  out.clear();
  print_package_analysis(*package(s), 0, out);
  EXPECT_EQ(leaf_headings(out), (std::vector<std::string>{"0x00000001", "0x00000002", "0x80000001", "0x80000007"}));
}

TEST(PrintAnalysis, PackageHeadOnAHandBuiltPackage) {
  Shape s;
  s.leaf1_edx = 1u << 23;
  s.apic = {0, 1};
  s.cores = 1;
  std::string out;
  print_package_analysis(*package(s), 3, out);
  EXPECT_EQ(out.substr(0, out.find("    CPUID")),
            "  パッケージ 3\n"
            "    詳細\n"
            "\tCore\t1 個\n"
            "\tThread\t2 個\n"
            "\tコードネーム\tGainestown\n"
            "\tマイクロアーキテクチャ\tNehalem\n"
            "\tx86-64レベル\tなし\n"
            "\tMMX \n"
            "    キャッシュ構成\n"
            "    CPUトポロジー\n"
            "\t論理CPU コア スレッド(Windows割り付け)\n"
            "\t       0          0          0\n"
            "\t       1          0          1\n");
}

TEST(PrintAnalysis, NoPackagesHeadingAlone) {
  CPU_SYS sys;
  std::string out;
  print_analysis(sys, out);
  EXPECT_EQ(out, "CPUID命令の出力の解析結果\n");
}

// The whole section of a recording against its golden; on a difference the text we made is left
// beside the build for a diff.
void expect_golden(const std::string& recording, const std::string& golden) {
  const auto sys = cache_test::capture(cache_test::kTestData + "/fixtures/" + recording);
  std::string out;
  print_analysis(*sys, out);
  const std::string expected = cache_test::read_file(cache_test::kTestData + "/golden/" + golden);
  if (out != expected) {
    const std::string actual = (std::filesystem::temp_directory_path() / (golden + ".actual")).string();
    std::ofstream(actual, std::ios::binary) << out;
    ADD_FAILURE() << golden << " differs; this run wrote " << actual;
  }
}

// libcpuid's Pentium 4 2.80 GHz (Northwood, Hyper-Threading): leaf 2 alone, a trace cache.
TEST(AnalysisGolden, Pentium4) {
  expect_golden("libcpuid/intel/ia-32/netburst/intel-pentium-4-cpu-2.80ghz.raw", "analysis_pentium4_northwood_ht.txt");
}

// hwloc's two Xeon E5345 (Core 2): leaf 2 with 49h on family 6, leaf 4, no leaf 0Bh.
TEST(AnalysisGolden, Core2TwoPackages) {
  expect_golden("hwloc/Intel-Core-2xXeon-E5345.raw", "analysis_core2_2x_xeon_e5345.txt");
}

// hwloc's two Xeon E5-2680 v3 (Haswell): leaf 4 and 0Bh, x2APIC ids, leaf 7 and 0Ah.
TEST(AnalysisGolden, HaswellTwoPackages) {
  expect_golden("hwloc/Intel-Haswell-2xXeon-E5-2680v3.raw", "analysis_haswell_2x_xeon_e5_2680v3.txt");
}

// The machine Leafscope was built on: an AMD processor with neither leaf 2 nor leaf 4 caches, so the
// cache block is its heading alone and leaf 2 is its heading and an empty line.
TEST(AnalysisGolden, ThisMachineAmdEpycUnderKvm) {
  expect_golden("this-machine/AMD-EPYC-KVM-15cpu.raw", "analysis_amd_epyc_kvm_15cpu.txt");
}

}  // namespace
