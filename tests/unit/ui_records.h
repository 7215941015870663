// Hand-built package records for the view-model tests: only what the dialogs read is filled in.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture/cpu_sys.h"

namespace ui_test {

// A package of `cores` cores whose threads carry the given system processor numbers, in package
// order; leaf 1 holds `signature`, and the APIC ids count up from 0.
inline std::unique_ptr<CPU_PKG> package(uint32_t cores, std::vector<int> threads, uint32_t signature = 0x000306A9,
                                        const std::string& brand = "Test CPU") {
  auto pkg = std::make_unique<CPU_PKG>();
  pkg->coreMax = cores;
  std::vector<DWORD> ids(threads.size());
  for (std::size_t t = 0; t < ids.size(); ++t) ids[t] = static_cast<DWORD>(t);
  pkg->set_threads(threads, std::vector<int>(threads.size(), 0));
  pkg->set_ids(ids, std::vector<DWORD>(ids.size(), 0));
  pkg->set_table(CPU_PKG::Table::basic, {{1, 0x756e6547, 0x6c65746e, 0x49656e69}, {signature, 0, 0, 0}});
  std::memcpy(pkg->name, brand.data(), std::min(brand.size(), sizeof pkg->name));
  return pkg;
}

// Processor numbers first .. first + count - 1.
inline std::vector<int> numbers(int first, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(first + i);
  return out;
}

inline CPU_SYS system_of(std::vector<std::unique_ptr<CPU_PKG>> packages) {
  CPU_SYS sys;
  for (auto& pkg : packages) {
    sys.cpuMax += pkg->threadMax;
    sys.pkg.push_back(std::move(pkg));
  }
  sys.pkgMax = static_cast<uint32_t>(sys.pkg.size());
  return sys;
}

inline CPU_SYS system_of(std::unique_ptr<CPU_PKG> pkg) {
  std::vector<std::unique_ptr<CPU_PKG>> packages;
  packages.push_back(std::move(pkg));
  return system_of(std::move(packages));
}

// A cache row as the table holds it after construction.
inline CACHE_INFO cache_row(uint8_t type, uint8_t level, uint8_t way, uint32_t size, uint16_t line,
                            uint16_t share_count, uint8_t desc = 0xFF) {
  return CACHE_INFO{desc, type, level, way, size, line, 0, share_count, 0, nullptr};
}

inline void set_cache(CPU_PKG& pkg, std::vector<CACHE_INFO> rows) {
  pkg.cache = std::move(rows);
  pkg.cacheMax = static_cast<uint32_t>(pkg.cache.size());
}

inline const std::string kNehalem = std::string(LEAFSCOPE_TESTDATA) + "/fixtures/hwloc/Intel-Nehalem-2xXeon-X5550.raw";

}  // namespace ui_test
