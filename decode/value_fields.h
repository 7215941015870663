// The CPUID fields that hold numbers rather than feature bits: line sizes, counts, frequencies,
// state component sizes, tile shapes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/cpu_pkg.h"

// Leaf 15h (TSC from the crystal and its ratio) and leaf 16h (base, maximum and bus frequencies);
// none where the leaf is missing or states 0. A package of several kinds states those of its first
// kind, the performance cores.
struct FREQUENCIES {
  std::optional<uint32_t> tsc_mhz, base_mhz, max_mhz, bus_mhz;
};
FREQUENCIES frequencies(const CPU_PKG& pkg);

// One XSAVE state component from sub-leaf 2 on of leaf 0Dh.
struct XSAVE_COMPONENT {
  uint32_t index, size, offset;
  bool supervisor, aligned;
};
std::vector<XSAVE_COMPONENT> xsave_components(const CPU_PKG& pkg);

// The value fields of one recorded row as the report's lines, in register order; empty for a row
// that holds none.
std::vector<std::string> value_lines(uint16_t vendors, const LEAF_ROW& row);
