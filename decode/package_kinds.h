// The views of a package's kinds that the readers share: names, labels, processors and caches of each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/cpu_pkg.h"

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
