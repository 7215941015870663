// The TLBs of a package as a table of their own, like its caches: from leaf 18h, from the leaf 2
// descriptors (capture/leaf2_table.h), or from AMD's 80000005h, 80000006h and 80000019h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/cpu_pkg.h"
#include "capture/leaf2_table.h"

std::vector<TLB_INFO> tlb_table(const CPU_PKG& pkg);

const char* tlb_type_name(uint32_t type);  // "Data TLB", ...
std::string tlb_pages_text(uint8_t pages);  // "4K/2M/4M"
// The table's line, without its leading tab: "Data TLB           L1   4way   64 entries pages 4K".
std::string tlb_line(const TLB_INFO& t);
