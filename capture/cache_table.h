// The helpers that the cache table's readers share: leaf 2's descriptor bytes, the names of cache
// types, a level's first cache and the instances of a row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/cpu_pkg.h"

// Descriptor 49h as every processor but family 0Fh model 6 means it: a level 2 cache.
extern const CACHE_INFO cache_desc_49h_l2;

// The descriptor bytes of one leaf 2 result in scan order: EAX, EBX, ECX, EDX, each from its top
// byte down, skipping a register whose bit 31 is set and the execution count in EAX's low byte.
std::vector<uint8_t> leaf2_descriptors(const REG32& r);

// The report's name of a cache type code: "Data Cache", "Instruction Cache", "Unified Cache",
// "Trace Cache", and "null" for every other code.
const char* cache_type_name(uint32_t type);

// The first row of the package's table, in table order, of `level` and of type `type` or `or_type`:
// the cache that the summary file and the summary list show for a level.
const CACHE_INFO* first_cache(const CPU_PKG& pkg, uint8_t level, uint8_t type, uint8_t or_type);

// The instance of a row with ids that thread `thread` of the record lies in: its id above the row's
// sharing mask, which threads of one instance share.
inline uint32_t cache_instance_of(const CACHE_INFO& row, uint32_t thread) {
  return static_cast<uint32_t>(row.idvec[thread]) & ~uint32_t{row.idMask};
}

// How cache_instances counts a row with ids on a record that is a whole package: as the summaries
// always have, the threads over the sharers; or by the instances the threads' ids lie in.
enum class InstanceCount { threads_over_sharers, by_ids };
// The instances of a row in the record (a package, or one kind of it): a trace cache one per core; a
// row with ids by its threads' ids on a kind whose sharers are counted over the whole package (an L3
// that several kinds share is one instance for each of them) or where `count` asks for them; any
// other row the record's threads over its sharers, and 0 where it states none (leaf 2's rows).
uint32_t cache_instances(const CPU_PKG& record, const CACHE_INFO& row,
                         InstanceCount count = InstanceCount::threads_over_sharers);

// A row's ways as the report prints them: the number, or "?" where the registers give none.
std::string cache_ways(const CACHE_INFO& row);
