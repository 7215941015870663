// The summary file's heading and data line: hand-built packages for each cell, and recorded machines
// whose caches and signature their recording project stated.
#include "report/summary_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture/cpu_sys.h"
#include "recording/recorded_machine.h"
#include "expect_file.h"
#include "decode/feature_summary.h"

namespace {

CACHE_INFO cache_row(uint8_t type, uint8_t level, uint8_t way, uint32_t size, uint16_t shareCount) {
  CACHE_INFO row{};
  row.desc = 0xFF;
  row.type = type;
  row.level = level;
  row.way = way;
  row.size = size;
  row.shareCount = shareCount;
  return row;
}

struct PackageShape {
  std::string brand = "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz";
  uint32_t leaf1_eax = 0x000306C3;
  uint32_t coreMax = 4, threadMax = 8;
  std::vector<CACHE_INFO> cache;
};

std::unique_ptr<CPU_PKG> make_package(const PackageShape& shape) {
  auto pkg = std::make_unique<CPU_PKG>();
  std::vector<REG32> basic(2);
  basic[0].eax = 1;
  basic[1].eax = shape.leaf1_eax;
  pkg->set_table(CPU_PKG::Table::basic, basic);
  std::vector<REG32> extended(5);
  extended[0].eax = 0x80000004;
  char bytes[48] = {};
  std::memcpy(bytes, shape.brand.data(), std::min<std::size_t>(shape.brand.size(), 48));
  std::memcpy(&extended[2], bytes, 48);
  pkg->set_table(CPU_PKG::Table::extended, extended);
  pkg->set_name_from_extended();
  pkg->coreMax = shape.coreMax;
  pkg->threadMax = shape.threadMax;
  pkg->cache = shape.cache;
  pkg->cacheMax = static_cast<uint32_t>(shape.cache.size());
  return pkg;
}

// The line without the feature summary, which comes unchanged from print_features.
std::string line_before_features(const CPU_PKG& pkg) {
  const std::string line = print_summary(pkg);
  const std::string features = print_features(pkg);
  EXPECT_TRUE(line.ends_with(features));
  return line.substr(0, line.size() - features.size());
}

}  // namespace

TEST(SummaryLine, Heading) {
  EXPECT_STREQ(kSummaryHeading,
               "name,コア,スレッド,L1命令,L1Data,L2,L3,ファミリー,モデル,ステッピング,拡張ファミリー,拡張モデル,"
               "拡張機能\n");
}

TEST(SummaryLine, CacheCells) {
  const CACHE_INFO l1d = cache_row(1, 1, 8, 32, 2), l1i = cache_row(2, 1, 8, 32, 2), l2 = cache_row(3, 2, 8, 256, 2),
                   l3 = cache_row(3, 3, 16, 8192, 8), trace = cache_row(4, 1, 8, 12, 2);
  struct Case {
    std::vector<CACHE_INFO> cache;
    uint32_t coreMax;
    std::string cells;  // columns 4 to 7
  };
  const Case cases[] = {
      {{l1d, l1i, l2, l3}, 4, "32kByte*4個 8way,32kByte*4個 8way,256kByte*4個 8way,8192kByte*1個 16way,"},
      {{}, 4, ",,,,"},
      {{l1d, l3}, 4, ",32kByte*4個 8way,,8192kByte*1個 16way,"},
      {{trace, l1d}, 2, "Trace Cache 12kμOPs 8way*2個,32kByte*4個 8way,,,"},
      // Only the first row of a level and type counts.
      {{l1d, cache_row(1, 1, 4, 16, 1), l2}, 4, ",32kByte*4個 8way,256kByte*4個 8way,,"},
      // A row that leaf 2 alone gave knows no sharers: the cell leaves the count out.
      {{cache_row(1, 1, 8, 32, 0), cache_row(3, 2, 4, 1024, 0)}, 4, ",32kByte 8way,1024kByte 4way,,"},
      // Ways that the registers do not give (80000006h code 9 without 8000001Dh) are shown as unknown.
      {{cache_row(3, 3, 0, 16384, 8)}, 4, ",,,16384kByte*1個 ?way,"},
      // Level 0 (descriptor 40h) and a level 2 data cache match no column.
      {{cache_row(0, 0, 0, 0, 0), cache_row(1, 2, 8, 256, 2)}, 4, ",,,,"},
  };
  for (const Case& c : cases) {
    PackageShape shape;
    shape.cache = c.cache;
    shape.coreMax = c.coreMax;
    const auto pkg = make_package(shape);
    EXPECT_EQ(line_before_features(*pkg),
              "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz," + std::to_string(c.coreMax) + ",8," + c.cells + "6,c,3,6,3c,");
  }
}

TEST(SummaryLine, SignatureCells) {
  const std::pair<uint32_t, std::string> cases[] = {
      {0x000306C3, "6,c,3,6,3c,"},
      {0x00000F29, "f,2,9,f,2,"},
      {0x00100F42, "f,4,2,10,4,"},
      {0x000906EA, "6,e,a,6,9e,"},
      {0x00A20F12, "f,1,2,19,21,"},  // display model takes the extended model on family 0Fh
      {0x00050654, "6,5,4,6,55,"},
      {0x00020652, "6,5,2,6,25,"},
      {0x000005A8, "5,a,8,5,a,"},  // no extended fields below family 6
  };
  for (const auto& [eax, cells] : cases) {
    PackageShape shape;
    shape.leaf1_eax = eax;
    EXPECT_EQ(line_before_features(*make_package(shape)), "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz,4,8,,,,," + cells);
  }
}

TEST(SummaryLine, BrandCell) {
  const std::pair<std::string, std::string> cases[] = {
      {"              Intel(R) Pentium(R) 4 CPU 2.80GHz", "Intel(R) Pentium(R) 4 CPU 2.80GHz"},
      {"  inner  and trailing  ", "inner  and trailing  "},
      {"        ", ""},
      {"", ""},
      {std::string(48, 'x'), std::string(48, 'x')},  // no NUL among the 48 bytes
      // A brand chosen by a hypervisor must not break the line or shift the columns.
      {"Evil\" CPU\n#include <x> @ 3.0GHz", "\"Evil\"\" CPU #include <x> @ 3.0GHz\""},
      {"Vendor, Inc. CPU", "\"Vendor, Inc. CPU\""},
      {"caf\xE9", "caf\xEF\x9F\xA9"},  // the byte travels as U+F7E9 to the encoder
  };
  for (const auto& [brand, cell] : cases) {
    PackageShape shape;
    shape.brand = brand;
    EXPECT_EQ(line_before_features(*make_package(shape)), cell + ",4,8,,,,,6,c,3,6,3c,");
  }
}

TEST(SummaryLine, NoLeafOne) {
  PackageShape shape;
  const auto pkg = make_package(shape);
  pkg->set_table(CPU_PKG::Table::basic, {REG32{}});
  EXPECT_EQ(line_before_features(*pkg), "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz,4,8,,,,,0,0,0,0,0,");
}

// An empty feature summary ends the line with the signature's comma.
TEST(SummaryLine, EmptyFeatureSummary) {
  PackageShape shape;
  shape.leaf1_eax = 0x00000F29;
  const auto pkg = make_package(shape);
  ASSERT_EQ(print_features(*pkg), "");
  EXPECT_EQ(print_summary(*pkg), "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz,4,8,,,,,f,2,9,f,2,");
}

// Recorded machines against what their recording project states about them: the four cache cells
// show the stated size and ways, and the signature cells the stated family, model and stepping.
namespace {

// The cells of a data line; a quoted cell (a brand with a comma) counts as one.
std::vector<std::string> split_cells(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) cells.emplace_back();
    else cells.back() += c;
  }
  return cells;
}

std::string hex(const std::string& decimal) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(std::stoul(decimal)));
  return text;
}

bool has_cache(const CPU_PKG& pkg, uint8_t level, uint8_t type) {
  for (uint32_t i = 0; i < pkg.cacheMax; ++i)
    if (pkg.cache[i].level == level && pkg.cache[i].type == type) return true;
  return false;
}

struct MachineCheck {
  std::string problems;  // empty when the line agrees with the expectation
  int cells = 0;         // cells compared
};

// Package 0's summary line against the machine's .expect. With `only_described`, a cache is compared
// only when the registers describe it (a row of its level and type in the table): a descriptor
// missing from the leaf 2 table leaves its cell empty by design. Likewise the signature is compared only where the
// display model follows the documented rule (family 6 or 0Fh, or no extended model).
MachineCheck check_machine(const std::filesystem::path& raw, bool only_described) {
  const auto keys = read_expect(std::filesystem::path(raw).replace_extension(".expect"));
  MachineCheck result;
  // Hybrid machines state their caches per kind of core.
  if (keys.count("hybrid")) return result;
  RecordedMachine machine = RecordedMachine::load(raw.string());
  CPU_SYS sys;
  capture_system(sys, machine);
  const CPU_PKG& pkg = *sys.pkg[0];
  const std::string line = print_summary(pkg);
  const std::vector<std::string> cells = split_cells(line);
  if (cells.size() != 13) return {"not 13 cells: " + line, 0};

  struct Column {
    int cell;
    const char* key;
    uint8_t level, type;
  };
  const Column columns[] = {{3, "l1i", 1, 2}, {4, "l1d", 1, 1}, {5, "l2", 2, 3}, {6, "l3", 3, 3}};
  for (const Column& c : columns) {
    const std::string key = c.key;
    if (!keys.count(key + "_kb") || !keys.count(key + "_ways")) continue;
    if (only_described && !has_cache(pkg, c.level, c.type)) continue;
    ++result.cells;
    const std::string& cell = cells[c.cell];
    const std::string size = keys.at(key + "_kb") + "kByte";
    if (!(cell.starts_with(size + "*") || cell.starts_with(size + " ")) || !cell.ends_with(" " + keys.at(key + "_ways") + "way"))
      result.problems += key + " '" + cell + "' ";
  }
  if (keys.count("trace_kuops") && keys.count("trace_ways") && (!only_described || has_cache(pkg, 1, 4))) {
    ++result.cells;
    const std::string want = "Trace Cache " + keys.at("trace_kuops") + "kμOPs " + keys.at("trace_ways") + "way*";
    if (!cells[3].starts_with(want)) result.problems += "trace '" + cells[3] + "' ";
  }

  const uint32_t eax = pkg.cpuid_max > 1 ? pkg.cpuid_tbl[1].eax : 0;
  const uint32_t family = bits(eax, 11, 8);
  const bool documented_model = family == 6 || family == 7 || family == 0xF || bits(eax, 19, 16) == 0;
  if (keys.count("family") && keys.count("model") && keys.count("stepping") && (!only_described || documented_model)) {
    ++result.cells;
    if (cells[10] != hex(keys.at("family")) || cells[11] != hex(keys.at("model")) || cells[9] != hex(keys.at("stepping")))
      result.problems += "signature " + cells[10] + "," + cells[11] + "," + cells[9] + " ";
  }
  return result;
}

}  // namespace

TEST(SummaryLine, RecordedMachinesShowTheirStatedCachesAndSignature) {
  // Copied from the fixtures corpus with their licences: libcpuid (BSD-2-Clause), hwloc (BSD-3-Clause).
  const std::pair<const char*, int> machines[] = {
      {"libcpuid/intel/ia-32/p6/intel-pentium-iii-katmai.raw", 4},  // leaf 2 alone, no brand
      {"libcpuid/intel/ia-32/netburst/intel-pentium-4-cpu-2.80ghz.raw", 4},  // trace cache
      {"libcpuid/intel/x86-64/core/intel-core2-quad-cpu-q9450.raw", 4},
      {"libcpuid/intel/x86-64/haswell/intel-core-i7-4770-cpu.raw", 5},
      {"hwloc/Intel-Nehalem-2xXeon-X5550.raw", 5},
      {"libcpuid/zhaoxin/lujiazui/zhaoxin-kaixian-kx-6000g.raw", 4},  // family 7: the extended model counts
  };
  for (const auto& [name, cells] : machines) {
    const MachineCheck check = check_machine(std::filesystem::path(LEAFSCOPE_TESTDATA) / "fixtures" / name, false);
    EXPECT_EQ(check.problems, "") << name;
    EXPECT_EQ(check.cells, cells) << name;
  }
}

// Whole lines of recorded machines, read off their registers by hand, the core and thread counts too:
// on the Pentium 4, without leaf 4, the legacy method counts one core and leaf 1 EBX[23:16] the logical
// processors.
TEST(SummaryLine, WholeLinesOfRecordedMachines) {
  const std::pair<const char*, const char*> cases[] = {
      // 14 leading spaces; leaf 2: 70h trace 12k uops 8-way, 66h L1d 8 KiB 4-way, 7Bh L2 512 KiB 8-way;
      // no leaf 4, so the data caches have no sharers; leaf 1 EDX BFEBFBFFh, ECX 4400h.
      {"libcpuid/intel/ia-32/netburst/intel-pentium-4-cpu-2.80ghz.raw",
       "Intel(R) Pentium(R) 4 CPU 2.80GHz,1,2,Trace Cache 12kμOPs 8way*1個,8kByte 4way,512kByte 8way,,f,2,9,f,2,"
       "MMX SSE SSE2 "},
      // A real brand with a comma; no leaf 2 or leaf 4 caches, but 80000001h ECX 0FEBBFFFh sets bit 22
      // and 8000001Dh gives L1i 3 ways x 512 sets x 64 B shared by 2 (EAX 00004122h), L1d 4 x 64 x 64 B
      // of one, L2 16 x 2048 x 64 B shared by 2, for 4 processors; no leaf 0Bh, so the cores come from
      // 80000008h ECX 00004003h (family 15h: each of the 4 integer cores is a core); leaf 1 EAX 00630F01h,
      // EBX 00040800h (four logical), ECX 3E98320Bh, EDX 178BFBFFh; leaf 80000001h EDX 2FD3FBFFh.
      {"libcpuid/amd/bulldozer/amd-a10-7850k-radeon-r7-12-compute-cores-4c+8g.raw",
       "\"AMD A10-7850K Radeon R7, 12 Compute Cores 4C+8G\",4,4,96kByte*2個 3way,16kByte*4個 4way,"
       "2048kByte*2個 16way,,f,0,1,15,30,"
       "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AVX AESNI FMA EM64T NX/XD-bit "},
      // VIA C7-M: highest basic leaf 1, so no leaf 2 or 4; 80000005h ECX and EDX 40040140h give L1s of
      // 64 KiB, 4 ways, 64-byte lines; 80000006h ECX 0080A140h an L2 of 128 KiB with code Ah, 32 ways.
      // Leaf 1 EAX 000006D0h.
      {"libcpuid/via/esther/via-c7-m-processor-1200mhz.raw",
       "VIA C7-M Processor 1200MHz,1,1,64kByte*1個 4way,64kByte*1個 4way,128kByte*1個 32way,,6,d,0,6,d,"
       "MMX SSE SSE2 SSE3 NX/XD-bit "},
      // This machine as a hypervisor without topology extensions shows it: no 8000001Dh, so the
      // caches come from 80000005h ECX/EDX 20080140h (32 KiB, 8 ways) and 80000006h: ECX 02006140h
      // (512 KiB, code 6 = 8 ways), EDX 08009140h (512 x 512 KiB with code 9, which defers to the
      // missing 8000001Dh: no ways). Leaf 0Bh: 15 cores of one thread.
      {"../crafted/vendors/amd-epyc-kvm-without-topology-extensions.raw",
       "AMD EPYC,15,15,32kByte*15個 8way,32kByte*15個 8way,512kByte*15個 8way,262144kByte*1個 ?way,f,1,1,19,1,"
       "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AVX AVX2 AESNI FMA ADCX & ADOX EM64T NX/XD-bit "},
  };
  for (const auto& [name, line] : cases) {
    RecordedMachine machine = RecordedMachine::load(std::string(LEAFSCOPE_TESTDATA) + "/fixtures/" + name);
    CPU_SYS sys;
    capture_system(sys, machine);
    EXPECT_EQ(print_summary(*sys.pkg[0]), line) << name;
  }
}

TEST(SummaryLine, CorpusMachinesShowTheirStatedCachesAndSignature) {
  const std::filesystem::path corpus = LEAFSCOPE_FIXTURES;
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no fixtures corpus at " << corpus;
  std::vector<std::filesystem::path> recordings;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus))
    if (entry.path().extension() == ".raw") recordings.push_back(entry.path());
  std::sort(recordings.begin(), recordings.end());
  // The registers state these caches otherwise than the recording project does; the cache table's
  // corpus test gives each reason.
  const std::map<std::string, std::string> decided = {
      {"libcpuid/amd/k10/amd-opteron-processor-6168.raw", "l3 '5120kByte*1個 48way' "},
      {"libcpuid/amd/bulldozer/amd-opteron-processor-6274-dual.raw", "l3 '6144kByte*2個 48way' "},
  };
  for (const auto& raw : recordings) {
    const std::string name = std::filesystem::relative(raw, corpus).generic_string();
    const auto known = decided.find(name);
    EXPECT_EQ(check_machine(raw, true).problems, known == decided.end() ? "" : known->second) << name;
  }
}
