// Core kinds: what kind of core each processor is, one capture per kind of a package, and the views
// of a package's kinds that the readers share.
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

// The names of a kind: "performance", "efficiency", "lp_efficiency" or "kind_XX" (its number), with
// "_2", "_3", ... for further cache shapes; and the short label "P", "E", "LP" or "KXX".
std::string kind_name(const CORE_KIND& kind);
std::string kind_label(const CORE_KIND& kind);

// One kind of a package as readers show it. A package of one kind has a single entry with an empty
// name, standing for the package itself.
struct PACKAGE_KIND {
  std::string name;                 // kind_name, or empty on a package of one kind
  std::string label;                // kind_label, or empty
  std::vector<uint32_t> processors; // system processor numbers, in package order
  std::vector<uint32_t> threads;    // the same threads as package-local indices
  uint32_t cores = 0;
  const CPU_PKG* capture = nullptr; // the kind's own record: its tables and its cache table
};
std::vector<PACKAGE_KIND> kinds_of(const CPU_PKG& pkg);
// The cache of a level and type as each kind of the package has it: the first row of that level and
// type (or `or_type`) in each kind's table, in kind order, leaving out kinds without one and a kind
// whose cache is the very one an earlier kind shares (a package's one L3 is shown once). A package of
// one kind gives its own first row, if any.
struct KIND_CACHE {
  const CPU_PKG* capture;  // the kind's record, whose threads the row's counts refer to
  const CACHE_INFO* row;
};
std::vector<KIND_CACHE> kind_caches(const CPU_PKG& pkg, uint8_t level, uint8_t type, uint8_t or_type);

// "6P+8E" from per-kind counts (cores when `cores`, else threads); empty on a package of one kind.
std::string kind_counts(const CPU_PKG& pkg, bool cores);

// On a package whose threads are of several kinds: one record per kind, each captured on the kind's
// first processor (the package's own tables copied where that is the package's first processor).
// A kind whose first processor cannot be reached now is reported in sys.unreachable, and the package
// is then shown as one kind rather than with a kind read elsewhere.
void capture_kinds(CPU_SYS& sys, CPU_PKG& pkg, Machine& machine, const SCANNED_IDS& ids);
