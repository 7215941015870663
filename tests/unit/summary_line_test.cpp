// The summary file's heading and data line: hand-built packages for each cell, and recorded machines
// whose caches and signature their recording project stated.
#include "report/summary_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture/cpu_sys.h"
#include "capture/recorded_machine.h"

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
  const std::string features = pkg.print_features();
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
  if (!pkg->print_features().empty()) GTEST_SKIP() << "this package has a feature summary";
  EXPECT_EQ(print_summary(*pkg), "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz,4,8,,,,,f,2,9,f,2,");
}

// Recorded machines against what their recording project states about them: the four cache cells
// show the stated size and ways, and the signature cells the stated family, model and stepping.
namespace {

std::map<std::string, std::string> read_expect(const std::filesystem::path& path) {
  std::map<std::string, std::string> keys;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto eq = line.find('=');
    if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

std::vector<std::string> split_cells(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ',') {
      cells.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  return cells;
}

// The stated cell text for one cache ("32kByte" and "8way"), or empty when the expectation is silent.
struct StatedCache {
  std::string size, ways;
};
StatedCache stated(const std::map<std::string, std::string>& keys, const std::string& cache) {
  const auto kb = keys.find(cache + "_kb"), ways = keys.find(cache + "_ways");
  if (kb == keys.end() || ways == keys.end()) return {};
  return {kb->second + "kByte", ways->second + "way"};
}

// What the summary line of a machine's package 0 says against its .expect; empty when they agree.
std::string check_machine(const std::filesystem::path& raw, bool* checked) {
  const auto keys = read_expect(std::filesystem::path(raw).replace_extension(".expect"));
  // Hybrid machines state their caches per kind; the line is package 0's first processor only.
  if (keys.count("hybrid")) return {};
  RecordedMachine machine = RecordedMachine::load(raw.string());
  CPU_SYS sys;
  capture_system(sys, machine);
  const std::vector<std::string> cells = split_cells(print_summary(*sys.pkg[0]));
  if (cells.size() < 13) return "fewer than 13 cells: " + print_summary(*sys.pkg[0]);
  std::string problems;
  const std::pair<int, const char*> columns[] = {{3, "l1i"}, {4, "l1d"}, {5, "l2"}, {6, "l3"}};
  for (const auto& [column, cache] : columns) {
    const StatedCache want = stated(keys, cache);
    if (want.size.empty()) continue;
    *checked = true;
    const std::string& cell = cells[column];
    const bool shown = cell.starts_with(want.size + "*") || cell.starts_with(want.size + " ");
    if (!shown || !cell.ends_with(" " + want.ways)) problems += std::string(cache) + " '" + cell + "' ";
  }
  if (keys.count("trace_kuops") && keys.count("trace_ways")) {
    *checked = true;
    const std::string want = "Trace Cache " + keys.at("trace_kuops") + "kμOPs " + keys.at("trace_ways") + "way*";
    if (!cells[3].starts_with(want)) problems += "trace '" + cells[3] + "' ";
  }
  if (keys.count("family") && keys.count("model") && keys.count("stepping")) {
    *checked = true;
    const auto hex = [](const std::string& decimal) {
      char text[16];
      std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(std::stoul(decimal)));
      return std::string(text);
    };
    if (cells[10] != hex(keys.at("family")) || cells[11] != hex(keys.at("model")) ||
        cells[9] != hex(keys.at("stepping")))
      problems += "signature " + cells[10] + "," + cells[11] + "," + cells[9] + " ";
  }
  return problems;
}

}  // namespace

TEST(SummaryLine, RecordedMachinesShowTheirStatedCachesAndSignature) {
  // Copied from the fixtures corpus with their licences: libcpuid (BSD-2-Clause), hwloc (BSD-3-Clause).
  const char* const machines[] = {
      "libcpuid/intel/ia-32/netburst/intel-pentium-4-cpu-2.80ghz.raw",  // trace cache, leaf 2 alone
      "libcpuid/intel/x86-64/core/intel-core2-quad-cpu-q9450.raw",
      "libcpuid/intel/x86-64/haswell/intel-core-i7-4770-cpu.raw",
      "hwloc/Intel-Nehalem-2xXeon-X5550.raw",
  };
  for (const char* name : machines) {
    bool checked = false;
    EXPECT_EQ(check_machine(std::filesystem::path(LEAFSCOPE_TESTDATA) / "fixtures" / name, &checked), "") << name;
    EXPECT_TRUE(checked) << name;
  }
}
