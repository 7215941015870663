// Core kinds: what kind of core each processor is, and one capture per kind of a package.
#pragma once

#include <string>
#include <vector>

#include "capture/cpu_sys.h"

// What the scan reads of one processor's kind: its kind number and the cache enumeration that tells
// apart processors of one number (leaf 4 on Intel, 8000001Dh on AMD).
struct SCANNED_KIND {
  bool known = false;  // the processor was reached
  KIND_CLASS cls = KIND_CLASS::other;  // what the vendor's number means
  uint32_t number = 0;
  std::vector<REG32> caches;
  friend bool operator==(const SCANNED_KIND&, const SCANNED_KIND&) = default;
};
// How the machine says what kind each processor is, decided once on the first processor reached.
enum class KIND_SOURCE { none, intel_leaf1a, amd_leaf80000026 };
KIND_SOURCE kind_source(Machine& machine);
SCANNED_KIND read_kind(Machine& machine, KIND_SOURCE source);
// The kinds of a machine from what the scan read of every processor (index = system processor
// number): one kind per kind number and cache shape, named and put in display order.
void classify_kinds(const std::vector<SCANNED_KIND>& scanned, std::vector<CORE_KIND>& kinds,
                    std::vector<uint32_t>& kindvec);

// On a package whose threads are of several kinds: one record per kind, each captured on the kind's
// first processor (the package's own tables copied where that is the package's first processor).
// A kind whose first processor cannot be reached now is reported in sys.unreachable, and the package
// is then shown as one kind rather than with a kind read elsewhere.
void capture_kinds(CPU_SYS& sys, CPU_PKG& pkg, Machine& machine, const SCANNED_IDS& ids);
