// The processor set: APIC ids and shift widths of every logical processor, grouped into packages.
#include <algorithm>

#include "capture/cpu_sys.h"
#include "capture/core_kinds.h"
#include "capture/machine.h"
#include "capture/vendor_rules.h"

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
  bool present(unsigned processor) const override { return machine_.present(processor); }
  bool still_on(unsigned processor) const override { return machine_.still_on(processor); }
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
  const VENDOR_RULES& rules = vendor_rules(leaf0);
  if (leaf0.eax >= 0x0B) {
    const REG32 smt = machine.cpuid(0x0B, 0);
    if (smt.eax != 0 || smt.ebx != 0) {
      if (bits(smt.ecx, 15, 8) == kSmtLevel) t.SMT_Mask_Width = bits(smt.eax, 4, 0);
      const REG32 core = machine.cpuid(0x0B, 1);
      if (bits(core.ecx, 15, 8) == kCoreLevel) {
        t.CorePlus_Mask_Width = bits(core.eax, 4, 0);
      } else if (rules.extended_topology) {
        // Without the core level (a dump that kept sub-leaf 0 alone), the extended leaves give the width.
        TOPOLOGY_BITS amd{};
        if (amd_topology(machine, signature(machine.cpuid(1, 0).eax).display_family, amd))
          t.CorePlus_Mask_Width = std::max(amd.CorePlus_Mask_Width, t.SMT_Mask_Width);
      }
      // The x2APIC id, which every sub-leaf gives alike.
      t.apic = smt.edx;
      return t;
    }
  }
  const REG32 leaf1 = machine.cpuid(1, 0);
  t.apic = bits(leaf1.ebx, 31, 24);
  if (rules.extended_topology && leaf0.eax >= 1 &&
      amd_topology(machine, signature(leaf1.eax).display_family, t))
    return t;
  if (!bit(leaf1.edx, 28)) {
    // HTT clear: one logical processor in the package, whatever EBX[23:16] holds.
    t.SMT_Mask_Width = t.CorePlus_Mask_Width = 0;
    t.alone = true;
    return t;
  }
  const uint32_t logical = bits(leaf1.ebx, 23, 16);
  const uint32_t cores = bits(machine.cpuid(4, 0).eax, 31, 26) + 1;
  t.SMT_Mask_Width = maskwidth((uint64_t{1} << maskwidth(logical)) / cores);
  t.CorePlus_Mask_Width = t.SMT_Mask_Width + maskwidth(cores);
  return t;
}

namespace {

struct ScannedProcessor {
  TOPOLOGY_BITS bits;
  DWORD apic, x2apic;
  KIND_SOURCE kinds_from;
  SCANNED_KIND kind;
};

// What the scan reads on one processor; the kinds' source is read there too unless `known`.
ScannedProcessor scan_processor(Machine& machine, const KIND_SOURCE* known) {
  ScannedProcessor read;
  read.bits = topology_bits(machine);
  read.apic = machine.cpuid(1, 0).ebx >> 24;
  read.x2apic = machine.cpuid(0, 0).eax >= 0x0B ? machine.cpuid(0x0B, 0).edx : 0;
  read.kinds_from = known != nullptr ? *known : kind_source(machine);
  read.kind = read.kinds_from != KIND_SOURCE::none ? read_kind(machine, read.kinds_from) : SCANNED_KIND{};
  return read;
}

}  // namespace

void ask_scan_questions(Machine& machine) { scan_processor(machine, nullptr); }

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
  std::vector<bool> alone(cpuMax, false);
  bool source_read = false;
  KIND_SOURCE source = KIND_SOURCE::none;
  for (uint32_t i = 0; i < cpuMax; ++i) {
    if (!machine.present(i)) continue;
    if (!machine.run_on(i)) {
      unreachable.push_back(i);
      continue;
    }
    const ScannedProcessor read = scan_processor(machine, source_read ? &source : nullptr);
    const TOPOLOGY_BITS& t = read.bits;
    const DWORD apic = read.apic, x2apic = read.x2apic;
    const KIND_SOURCE kinds_from = read.kinds_from;
    const SCANNED_KIND kind = read.kind;
    // Answers the thread could not be held on the processor for are not the processor's.
    if (!machine.still_on(i)) {
      unreachable.push_back(i);
      continue;
    }
    if (!source_read) {
      source = kinds_from;
      source_read = true;
    }
    const uint32_t s = t.SMT_Mask_Width, c = t.CorePlus_Mask_Width;
    smtidvec[i] = t.apic & low_mask(s);
    coreidvec[i] = (t.apic & low_mask(c) & ~low_mask(s)) >> (s & 31);
    pkgidvec[i] = t.apic >> (c & 31);
    keyvec.push_back({pkgidvec[i], coreidvec[i], smtidvec[i], i});
    alone[i] = t.alone;
    apicvec[i] = apic;
    x2apicvec[i] = x2apic;
    scanned_kinds[i] = kind;
  }
  for (std::vector<LEAF_ROW>& rows : scanrows)
    std::sort(rows.begin(), rows.end(), [](const LEAF_ROW& a, const LEAF_ROW& b) {
      return a.leaf != b.leaf ? a.leaf < b.leaf : a.sub < b.sub;
    });
  separate_alone(alone);
  classify_kinds(scanned_kinds, kinds, kindvec);
  pkg_build();
}

void CPU_SYS::separate_alone(const std::vector<bool>& alone) {
  if (std::find(alone.begin(), alone.end(), true) == alone.end()) return;
  // Package ids renumbered in their order, a processor alone in its package always taking an id of
  // its own: the P6 leaves leaf 1 EBX[31:24] reserved, so that every processor reads APIC id 0.
  std::vector<CPU_KEY> order = keyvec;
  std::sort(order.begin(), order.end());
  uint32_t next = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const bool fresh = k == 0 || alone[order[k].cpu] || alone[order[k - 1].cpu] || order[k].pkg != order[k - 1].pkg;
    if (fresh && k > 0) ++next;
    pkgidvec[order[k].cpu] = next;
  }
  for (CPU_KEY& key : keyvec) key.pkg = pkgidvec[key.cpu];
}

std::span<const std::unique_ptr<CPU_PKG>> CPU_SYS::packages() const {
  return {pkg.data(), std::min<std::size_t>(pkgMax, pkg.size())};
}

void CPU_SYS::pkg_build() {
  std::sort(keyvec.begin(), keyvec.end());
  if (!pkg.empty()) return;

  // One record per package id that some processor carries, in package-id order: a gap in the ids
  // (a socket the system does not report) makes no record without processors.
  for (std::size_t k = 0; k < keyvec.size(); ++k)
    if (k + 1 == keyvec.size() || keyvec[k + 1].pkg != keyvec[k].pkg) pkg.push_back(package_record(keyvec[k].pkg));
  pkgMax = static_cast<uint32_t>(pkg.size());
}

std::unique_ptr<CPU_PKG> CPU_SYS::package_record(uint32_t id) const {
  std::vector<int> threads, cores;
  auto record = std::make_unique<CPU_PKG>();
  record->coreMax = 0;
  for (const CPU_KEY& key : keyvec) {
    if (key.pkg != id) continue;
    if (cores.empty() || static_cast<uint32_t>(cores.back()) != key.core) ++record->coreMax;
    threads.push_back(static_cast<int>(key.cpu));
    cores.push_back(static_cast<int>(key.core));
  }
  if (threads.empty()) return nullptr;
  record->set_threads(std::move(threads), std::move(cores));
  return record;
}
