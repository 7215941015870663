// The processor set: every logical processor with its ids, grouped into packages.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/cpu_pkg.h"

// Where a processor sorts: by package, core, SMT id, then system processor number. Kept as four full
// words so that ids of 128 or more and processor numbers of 256 or more sort correctly.
struct CPU_KEY {
  uint32_t pkg, core, smt, cpu;
  friend auto operator<=>(const CPU_KEY&, const CPU_KEY&) = default;
};

struct TOPOLOGY_BITS {
  uint32_t apic;
  uint32_t SMT_Mask_Width;
  uint32_t CorePlus_Mask_Width;
  bool alone = false;  // leaf 1 EDX bit 28 (HTT) clear: the only logical processor of its package
};

// Runs on whatever processor the thread is on: the APIC id and the two shift widths.
TOPOLOGY_BITS topology_bits(Machine& machine);
// Asks `machine` everything cpu_scan asks a processor, the first one included: what a reader of a
// processor can ask ahead of the scan.
void ask_scan_questions(Machine& machine);

struct CPU_SYS {
  uint32_t cpuMax = 0;
  std::vector<std::unique_ptr<CPU_PKG>> pkg;  // only packages that hold processors, by package id
  uint32_t pkgMax = 0;
  std::vector<uint32_t> smtidvec, coreidvec, pkgidvec;  // by system processor number
  std::vector<DWORD> apicvec, x2apicvec;                 // ids read during the scan, same index
  std::vector<CPU_KEY> keyvec;                           // reached processors, sorted
  std::vector<unsigned> unreachable;                     // processors the thread could not move to
  // Core kinds, read only where the first processor says the machine has several: the machine's
  // kinds in display order, and each processor's index into them. Both empty on one kind.
  std::vector<CORE_KIND> kinds;
  std::vector<uint32_t> kindvec;  // by system processor number
  // What the scan asked each processor and its answers, by (leaf, sub-leaf), by system processor
  // number: with the packages' rows, what a replay of the capture must answer.
  std::vector<std::vector<LEAF_ROW>> scanrows;
  std::optional<uint64_t> xcr0;       // Machine::xcr0 of the machine captured
  std::optional<uint64_t> os_xstate;  // Machine::os_xstate of the machine captured

  // The packages in use: the first pkgMax records of `pkg`, never more than it holds.
  std::span<const std::unique_ptr<CPU_PKG>> packages() const;

  void cpu_scan(Machine& machine);
  // After the scan: processors alone in their packages (`alone`, by system processor number) each
  // given a package id of their own, the others keeping theirs in the same order.
  void separate_alone(const std::vector<bool>& alone);
  void pkg_build();
  // A record of the processors of keyvec (sorted) that carry package id `id`; null when none does.
  std::unique_ptr<CPU_PKG> package_record(uint32_t id) const;
};

// cpu_scan, then cpuid_capture of every package in order: the whole capture of a machine.
void capture_system(CPU_SYS& sys, Machine& machine);
