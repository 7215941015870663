// Hand-built and recorded packages for the cache table, feature and analysis tests.
#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture/cpu_sys.h"
#include "recording/recorded_machine.h"

namespace cache_test {

// What a hand-built package holds; the basic table is derived from it.
struct Shape {
  uint32_t signature = 0x000106A5;  // leaf 1 EAX (family 6 unless a case says otherwise)
  uint32_t leaf1_ebx = 0;
  uint32_t leaf1_ecx = 0, leaf1_edx = 0;
  std::vector<REG32> leaf2, leaf4, leaf7, leaf11;
  std::map<uint32_t, REG32> basic;      // further basic rows by leaf
  std::vector<REG32> extended;          // rows from 80000000h on
  std::vector<LEAF_ROW> general;        // the general table (8000001Dh, ...)
  REG32 vendor = {0, 0x756e6547, 0x6c65746e, 0x49656e69};  // leaf 0 EBX, ECX, EDX: GenuineIntel
  std::vector<DWORD> apic = {0};
  std::vector<DWORD> x2apic;            // zeros when empty
  uint32_t cores = 1;
  uint32_t highest = 0;                 // 0: just high enough for the tables given
};

inline std::unique_ptr<CPU_PKG> package(const Shape& s) {
  auto pkg = std::make_unique<CPU_PKG>();
  uint32_t highest = s.highest;
  if (highest == 0) {
    highest = !s.leaf11.empty() ? 11 : !s.leaf7.empty() ? 7 : !s.leaf4.empty() ? 4 : 2;
    if (!s.basic.empty()) highest = std::max(highest, s.basic.rbegin()->first);
  }
  std::vector<REG32> basic(highest + 1);
  basic[0] = {highest, s.vendor.ebx, s.vendor.ecx, s.vendor.edx};
  if (highest >= 1) basic[1] = {s.signature, s.leaf1_ebx, s.leaf1_ecx, s.leaf1_edx};
  if (highest >= 2 && !s.leaf2.empty()) basic[2] = s.leaf2[0];
  if (highest >= 4 && !s.leaf4.empty()) basic[4] = s.leaf4[0];
  if (highest >= 7 && !s.leaf7.empty()) basic[7] = s.leaf7[0];
  if (highest >= 11 && !s.leaf11.empty()) basic[11] = s.leaf11[0];
  for (const auto& [leaf, row] : s.basic)
    if (leaf <= highest) basic[leaf] = row;
  pkg->set_table(CPU_PKG::Table::basic, basic);
  // Sub-leaf tables are kept even beyond the highest leaf, as an emulation record may hold them.
  pkg->set_table(CPU_PKG::Table::leaf2, s.leaf2);
  pkg->set_table(CPU_PKG::Table::leaf4, s.leaf4);
  pkg->set_table(CPU_PKG::Table::leaf7, s.leaf7);
  pkg->set_table(CPU_PKG::Table::leaf11, s.leaf11);
  if (!s.extended.empty()) pkg->set_table(CPU_PKG::Table::extended, s.extended);
  pkg->set_leaf_rows(s.general);

  std::vector<int> threads, cores;
  for (std::size_t t = 0; t < s.apic.size(); ++t) {
    threads.push_back(static_cast<int>(t));
    cores.push_back(static_cast<int>(t * s.cores / s.apic.size()));
  }
  pkg->coreMax = s.cores;
  pkg->set_threads(threads, cores);
  pkg->set_ids(s.apic, s.x2apic.empty() ? std::vector<DWORD>(s.apic.size(), 0) : s.x2apic);
  pkg->cache_set();
  return pkg;
}

// Leaf 4 EAX/EBX/ECX for a cache of the given geometry.
inline REG32 leaf4(uint32_t type, uint32_t level, uint32_t ways, uint32_t line, uint32_t sets,
                   uint32_t share_max, uint32_t core_ids = 1, uint32_t partitions = 1) {
  const uint32_t eax = ((core_ids - 1) << 26) | ((share_max - 1) << 14) | (1u << 8) | (level << 5) | type;
  const uint32_t ebx = ((ways - 1) << 22) | ((partitions - 1) << 12) | (line - 1);
  return {eax, ebx, sets - 1, 0};
}

// One row of the cache table in a line that shows every field.
inline std::string describe(const CACHE_INFO& c, const CPU_PKG& pkg) {
  const char* ids = c.idvec == nullptr ? "none" : c.idvec == pkg.x2apic ? "x2apic" : c.idvec == pkg.apic ? "apic" : "?";
  char text[160];
  std::snprintf(text, sizeof text, "%.2x L%u t%u %uw %uk %uB max%u mask%x share%u %s", c.desc, c.level, c.type, c.way,
                c.size, c.line, c.shareMax, c.idMask, c.shareCount, ids);
  return text;
}

inline std::vector<std::string> rows(const CPU_PKG& pkg) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < pkg.cacheMax; ++i) out.push_back(describe(pkg.cache[i], pkg));
  return out;
}

// A whole machine captured from a recording.
inline std::unique_ptr<CPU_SYS> capture(const std::string& path) {
  RecordedMachine machine = RecordedMachine::load(path);
  auto sys = std::make_unique<CPU_SYS>();
  capture_system(*sys, machine);
  return sys;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline const std::string kTestData = LEAFSCOPE_TESTDATA;
inline const std::string kFixtures = LEAFSCOPE_FIXTURES;

}  // namespace cache_test
