// The processor set: APIC ids and shift widths of every logical processor, grouped into packages.
#include <algorithm>

#include "capture/cpu_sys.h"
#include "capture/core_kinds.h"
#include "capture/machine.h"

namespace {

// 2^w - 1 with the shift taken mod 32, as the 32-bit machine shift does.
uint32_t low_mask(uint32_t w) { return (1u << (w & 31)) - 1u; }

// AMD and Hygon without leaf 0Bh: 80000008h ECX[15:12] is the width of the APIC id's part below the
// package (when 0, the width that holds ECX[7:0] + 1 processors), and from family 17h on 8000001Eh
// EBX[15:8] + 1 threads share a core. Families 15h and 16h pair integer cores in compute units, and
// each of those cores counts as a core, as the operating systems count them. Returns false when
// 80000008h is not there and the legacy method has to serve.
bool amd_topology(Machine& machine, uint32_t family, TOPOLOGY_BITS& t) {
  const uint32_t highest = machine.cpuid(0x80000000u, 0).eax;
  if (highest < 0x80000008u || highest > 0x8FFFFFFFu) return false;
  const REG32 size = machine.cpuid(0x80000008u, 0);
  const uint32_t core_bits = bits(size.ecx, 15, 12);
  t.CorePlus_Mask_Width = core_bits != 0 ? core_bits : maskwidth(uint64_t{bits(size.ecx, 7, 0)} + 1);
  t.SMT_Mask_Width = 0;
  if (family >= 0x17 && highest >= 0x8000001Eu) {
    const uint32_t threads = bits(machine.cpuid(0x8000001Eu, 0).ebx, 15, 8) + 1;
    t.SMT_Mask_Width = std::min(maskwidth(threads), t.CorePlus_Mask_Width);
  }
  return true;
}

// Passes the scan's questions through, keeping each processor's answers once.
class NotingMachine : public Machine {
 public:
  NotingMachine(Machine& machine, std::vector<std::vector<LEAF_ROW>>& rows) : machine_(machine), rows_(rows) {}
  unsigned processor_count() const override { return machine_.processor_count(); }
  bool run_on(unsigned processor) override {
    if (!machine_.run_on(processor)) return false;
    on_ = processor;
    return true;
  }
  REG32 cpuid(uint32_t leaf, uint32_t sub) override {
    const REG32 r = machine_.cpuid(leaf, sub);
    std::vector<LEAF_ROW>& rows = rows_[on_];
    if (std::none_of(rows.begin(), rows.end(), [&](const LEAF_ROW& row) { return row.leaf == leaf && row.sub == sub; }))
      rows.push_back({leaf, sub, r});
    return r;
  }

 private:
  Machine& machine_;
  std::vector<std::vector<LEAF_ROW>>& rows_;
  unsigned on_ = 0;
};

}  // namespace

TOPOLOGY_BITS topology_bits(Machine& machine) {
  TOPOLOGY_BITS t{};
  const REG32 leaf0 = machine.cpuid(0, 0);
  if (leaf0.eax >= 0x0B) {
    const REG32 smt = machine.cpuid(0x0B, 0);
    if (smt.eax != 0 || smt.ebx != 0) {
      if (bits(smt.ecx, 15, 8) == kSmtLevel) t.SMT_Mask_Width = bits(smt.eax, 4, 0);
      const REG32 core = machine.cpuid(0x0B, 1);
      if (bits(core.ecx, 15, 8) == kCoreLevel) t.CorePlus_Mask_Width = bits(core.eax, 4, 0);
      t.apic = core.edx;
      return t;
    }
  }
  const REG32 leaf1 = machine.cpuid(1, 0);
  t.apic = bits(leaf1.ebx, 31, 24);
  const Vendor vendor = vendor_of(leaf0);
  if ((vendor == Vendor::amd || vendor == Vendor::hygon) && leaf0.eax >= 1 &&
      amd_topology(machine, signature(leaf1.eax).display_family, t))
    return t;
  const uint32_t logical = bits(leaf1.ebx, 23, 16);
  const uint32_t cores = bits(machine.cpuid(4, 0).eax, 31, 26) + 1;
  t.SMT_Mask_Width = maskwidth((uint64_t{1} << maskwidth(logical)) / cores);
  t.CorePlus_Mask_Width = t.SMT_Mask_Width + maskwidth(cores);
  return t;
}

void CPU_SYS::cpu_scan(Machine& underneath) {
  cpuMax = underneath.processor_count();
  scanrows.assign(cpuMax, {});
  NotingMachine machine(underneath, scanrows);
  smtidvec.assign(cpuMax, 0);
  coreidvec.assign(cpuMax, 0);
  pkgidvec.assign(cpuMax, 0);
  apicvec.assign(cpuMax, 0);
  x2apicvec.assign(cpuMax, 0);
  keyvec.clear();
  unreachable.clear();
  // Kinds are read only where the first processor reached says the machine mixes them.
  std::vector<SCANNED_KIND> scanned_kinds(cpuMax);
  bool source_read = false;
  KIND_SOURCE source = KIND_SOURCE::none;
  for (uint32_t i = 0; i < cpuMax; ++i) {
    if (!machine.run_on(i)) {
      unreachable.push_back(i);
      continue;
    }
    const TOPOLOGY_BITS t = topology_bits(machine);
    const uint32_t s = t.SMT_Mask_Width, c = t.CorePlus_Mask_Width;
    smtidvec[i] = t.apic & low_mask(s);
    coreidvec[i] = (t.apic & low_mask(c) & ~low_mask(s)) >> (s & 31);
    pkgidvec[i] = t.apic >> (c & 31);
    keyvec.push_back({pkgidvec[i], coreidvec[i], smtidvec[i], i});
    apicvec[i] = machine.cpuid(1, 0).ebx >> 24;
    x2apicvec[i] = machine.cpuid(0, 0).eax >= 0x0B ? machine.cpuid(0x0B, 0).edx : 0;
    if (!source_read) {
      source = kind_source(machine);
      source_read = true;
    }
    if (source != KIND_SOURCE::none) scanned_kinds[i] = read_kind(machine, source);
  }
  for (std::vector<LEAF_ROW>& rows : scanrows)
    std::sort(rows.begin(), rows.end(), [](const LEAF_ROW& a, const LEAF_ROW& b) {
      return a.leaf != b.leaf ? a.leaf < b.leaf : a.sub < b.sub;
    });
  classify_kinds(scanned_kinds, kinds, kindvec);
  pkg_build();
}

std::span<const std::unique_ptr<CPU_PKG>> CPU_SYS::packages() const {
  return {pkg.data(), std::min<std::size_t>(pkgMax, pkg.size())};
}

void CPU_SYS::pkg_build() {
  std::sort(keyvec.begin(), keyvec.end());
  if (!pkg.empty()) return;

  // One record per package id that some processor carries, in package-id order: a gap in the ids
  // (a socket the system does not report) makes no record without processors.
  std::vector<int> threads, cores;
  for (std::size_t k = 0; k < keyvec.size(); ++k) {
    threads.push_back(static_cast<int>(keyvec[k].cpu));
    cores.push_back(static_cast<int>(keyvec[k].core));
    if (k + 1 < keyvec.size() && keyvec[k + 1].pkg == keyvec[k].pkg) continue;
    auto record = std::make_unique<CPU_PKG>();
    const std::size_t first = k + 1 - threads.size();
    record->coreMax = 0;
    for (std::size_t j = first; j <= k; ++j)
      if (j == first || keyvec[j].core != keyvec[j - 1].core) ++record->coreMax;
    record->set_threads(std::move(threads), std::move(cores));
    threads.clear();
    cores.clear();
    pkg.push_back(std::move(record));
  }
  pkgMax = static_cast<uint32_t>(pkg.size());
}
