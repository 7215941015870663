// Core kinds: what kind of core each processor is, read during the scan on machines that say they
// mix kinds, and one capture per kind of a package.
#include <algorithm>

#include "capture/cache_table.h"
#include "capture/core_kinds.h"
#include "capture/cpu_sys.h"
#include "capture/machine.h"

namespace {

// No processor enumerates more caches than this; the bound keeps a nonsense answer finite.
constexpr uint32_t kCacheSubLeafLimit = 64;

// Leaf 4's layout, shared by 8000001Dh: the sub-leaves up to the first of cache type 0.
std::vector<REG32> cache_rows(Machine& machine, uint32_t leaf) {
  std::vector<REG32> rows;
  for (uint32_t s = 0; s < kCacheSubLeafLimit; ++s) {
    const REG32 r = machine.cpuid(leaf, s);
    if (bits(r.eax, 4, 0) == 0) break;
    rows.push_back(r);
  }
  return rows;
}

bool has_level3(const std::vector<REG32>& caches) {
  return std::any_of(caches.begin(), caches.end(), [](const REG32& r) { return bits(r.eax, 7, 5) == 3; });
}

}  // namespace

KIND_SOURCE kind_source(Machine& machine) {
  // Both flags are asked of every vendor, in this order: the scan's questions are part of what a
  // machine-readable recording keeps of each processor.
  // Intel: leaf 7 EDX bit 15 says the processor is hybrid, and leaf 1Ah names each core's kind.
  if (machine.cpuid(0, 0).eax >= 0x1A && bit(machine.cpuid(7, 0).edx, 15)) return KIND_SOURCE::intel_leaf1a;
  // AMD: 80000026h EAX bit 30 at the core level says not all cores are of one type.
  const uint32_t ext_highest = machine.cpuid(0x80000000u, 0).eax;
  if (ext_highest >= 0x80000026u && ext_highest < 0x80000100u && bit(machine.cpuid(0x80000026u, 0).eax, 30))
    return KIND_SOURCE::amd_leaf80000026;
  return KIND_SOURCE::none;
}

SCANNED_KIND read_kind(Machine& machine, KIND_SOURCE source) {
  SCANNED_KIND k;
  k.known = true;
  switch (source) {
    case KIND_SOURCE::none: k.known = false; break;
    case KIND_SOURCE::intel_leaf1a:
      k.number = bits(machine.cpuid(0x1A, 0).eax, 31, 24);
      k.cls = k.number == 0x40 ? KIND_CLASS::performance : k.number == 0x20 ? KIND_CLASS::efficiency : KIND_CLASS::other;
      k.caches = cache_rows(machine, 4);
      break;
    case KIND_SOURCE::amd_leaf80000026:
      k.number = bits(machine.cpuid(0x80000026u, 0).ebx, 31, 28);
      k.cls = k.number == 0 ? KIND_CLASS::performance : k.number == 1 ? KIND_CLASS::efficiency : KIND_CLASS::other;
      k.caches = cache_rows(machine, 0x8000001Du);
      break;
  }
  return k;
}

void classify_kinds(const std::vector<SCANNED_KIND>& scanned, std::vector<CORE_KIND>& kinds,
                    std::vector<uint32_t>& kindvec) {
  kinds.clear();
  kindvec.clear();
  // One group per kind number and cache shape, in order of first appearance.
  struct Group {
    const SCANNED_KIND* first;
    CORE_KIND kind;
    uint32_t appearance;
  };
  std::vector<Group> groups;
  std::vector<uint32_t> group_of(scanned.size(), 0);
  for (std::size_t i = 0; i < scanned.size(); ++i) {
    if (!scanned[i].known) continue;
    auto same = [&](const Group& g) { return g.first->number == scanned[i].number && g.first->caches == scanned[i].caches; };
    auto g = std::find_if(groups.begin(), groups.end(), same);
    if (g == groups.end()) {
      const auto n = static_cast<uint32_t>(groups.size());
      groups.push_back({&scanned[i], {scanned[i].cls, scanned[i].number, 0}, n});
      g = groups.end() - 1;
    }
    group_of[i] = g->appearance;
  }
  if (groups.size() < 2) return;

  // Efficiency cores without the L3 that other cores of the machine have are the low-power ones.
  const bool any_l3 = std::any_of(groups.begin(), groups.end(), [](const Group& g) { return has_level3(g.first->caches); });
  for (Group& g : groups)
    if (g.kind.cls == KIND_CLASS::efficiency && any_l3 && !has_level3(g.first->caches)) g.kind.cls = KIND_CLASS::lp_efficiency;

  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    return a.kind.cls != b.kind.cls ? a.kind.cls < b.kind.cls : a.kind.number < b.kind.number;
  });
  std::vector<uint32_t> position(groups.size());
  for (std::size_t j = 0; j < groups.size(); ++j) {
    for (std::size_t e = 0; e < j; ++e)
      if (groups[e].kind.cls == groups[j].kind.cls && groups[e].kind.number == groups[j].kind.number) ++groups[j].kind.variant;
    position[groups[j].appearance] = static_cast<uint32_t>(j);
    kinds.push_back(groups[j].kind);
  }
  kindvec.resize(scanned.size(), 0);
  for (std::size_t i = 0; i < scanned.size(); ++i) kindvec[i] = position[group_of[i]];
}

void capture_kinds(CPU_SYS& sys, CPU_PKG& pkg, Machine& machine, const SCANNED_IDS& ids) {
  if (sys.kindvec.empty() || pkg.threadvec == nullptr) return;
  auto sys_kind = [&](uint32_t t) { return sys.kindvec[static_cast<std::size_t>(pkg.threadvec[t])]; };
  std::vector<uint32_t> present;
  for (uint32_t t = 0; t < pkg.threadMax; ++t)
    if (std::find(present.begin(), present.end(), sys_kind(t)) == present.end()) present.push_back(sys_kind(t));
  if (present.size() < 2) return;
  std::sort(present.begin(), present.end());

  std::vector<uint32_t> kind_of_thread(pkg.threadMax);
  std::vector<std::unique_ptr<CPU_PKG>> records;
  for (uint32_t j = 0; j < present.size(); ++j) {
    std::vector<int> threads, cores;
    for (uint32_t t = 0; t < pkg.threadMax; ++t) {
      if (sys_kind(t) != present[j]) continue;
      threads.push_back(pkg.threadvec[t]);
      cores.push_back(pkg.corevec[t]);
      kind_of_thread[t] = j;
    }
    auto record = std::make_unique<CPU_PKG>();
    record->kind = sys.kinds[present[j]];
    // Threads of one core lie next to each other in package order.
    for (std::size_t c = 0; c < cores.size(); ++c)
      if (c == 0 || cores[c] != cores[c - 1]) ++record->coreMax;
    record->set_threads(std::move(threads), std::move(cores));
    if (record->threadvec[0] == pkg.threadvec[0]) {
      record->copy_tables(pkg);
      record->set_scanned_ids(ids);
    } else if (!record->cpuid_capture(machine, ids)) {
      sys.unreachable.push_back(static_cast<unsigned>(record->threadvec[0]));
      return;
    }
    records.push_back(std::move(record));
  }
  pkg.adopt_kinds(std::move(records), std::move(kind_of_thread));
}
