// The processor set: APIC ids and shift widths of every logical processor, grouped into packages.
#include <algorithm>

#include "capture/cpu_sys.h"
#include "capture/machine.h"

namespace {

// 2^w - 1 with the shift taken mod 32, as the 32-bit machine shift does.
uint32_t low_mask(uint32_t w) { return (1u << (w & 31)) - 1u; }

}  // namespace

TOPOLOGY_BITS topology_bits(Machine& machine) {
  TOPOLOGY_BITS t{};
  const REG32 leaf0 = machine.cpuid(0, 0);
  if (leaf0.eax >= 0x0B) {
    const REG32 smt = machine.cpuid(0x0B, 0);
    if (smt.eax != 0 || smt.ebx != 0) {
      if (bits(smt.ecx, 15, 8) == 1) t.SMT_Mask_Width = bits(smt.eax, 4, 0);
      const REG32 core = machine.cpuid(0x0B, 1);
      if (bits(core.ecx, 15, 8) == 2) t.CorePlus_Mask_Width = bits(core.eax, 4, 0);
      t.apic = core.edx;
      return t;
    }
  }
  const REG32 leaf1 = machine.cpuid(1, 0);
  t.apic = bits(leaf1.ebx, 31, 24);
  const uint32_t logical = bits(leaf1.ebx, 23, 16);
  const uint32_t cores = bits(machine.cpuid(4, 0).eax, 31, 26) + 1;
  t.SMT_Mask_Width = maskwidth((uint64_t{1} << maskwidth(logical)) / cores);
  t.CorePlus_Mask_Width = t.SMT_Mask_Width + maskwidth(cores);
  return t;
}

void CPU_SYS::cpu_scan(Machine& machine) {
  cpuMax = machine.processor_count();
  smtidvec.assign(cpuMax, 0);
  coreidvec.assign(cpuMax, 0);
  pkgidvec.assign(cpuMax, 0);
  apicvec.assign(cpuMax, 0);
  x2apicvec.assign(cpuMax, 0);
  keyvec.clear();
  unreachable.clear();
  // From the last processor down, so that the thread ends on processor 0, where the first package
  // is usually captured, and need not move again.
  for (uint32_t i = cpuMax; i-- > 0;) {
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
  }
  std::reverse(unreachable.begin(), unreachable.end());
  pkg_build();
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
