// One walk over everything a package recorded, in leaf order, for every reader that lists raw rows
// (the register dump, the register list, the emulation header, the machine-readable output).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "capture/cpu_pkg.h"

// The table of CPU_PKG that a recorded row is kept in.
enum class RowTable { basic, leaf2, leaf4, leaf7, leaf11, leaf13, general, extended };

struct RECORDED_ROW {
  uint32_t leaf;
  std::optional<uint32_t> sub;  // the sub-leaf (for leaf 2 the execution, from 0); none for a leaf read once
  REG32 regs;                   // as stored, before any per-thread answer of the lookups
  RowTable table;
};

// Calls `visit` for every recorded row of `pkg`, in leaf order:
// - basic leaves 0 to cpuid_max - 1: leaves 2, 4, 7 and 0Bh by the rows of their tables (none when
//   the table is empty), a leaf with general-table rows by those rows, every other leaf by its basic
//   row; leaf 0Dh by its basic row, then its table's rows and its general-table rows, which readers
//   showing the dump's rows leave out (`row.leaf == 13 && row.sub`);
// - then the general table's rows of leaves outside both tables, in leaf order: the hypervisor range
//   from 40000000h (one row per leaf, without a sub-leaf) between the basic and the extended leaves;
// - extended leaves from 80000000h, a leaf with general-table rows again by those rows.
// Every row of every table is visited exactly once, apart from the basic and extended rows of leaves
// that their sub-leaf rows stand for (sub-leaf 0 holds the same registers).
void for_each_recorded_row(const CPU_PKG& pkg, const std::function<void(const RECORDED_ROW&)>& visit);

// Every row the record holds, each (leaf, sub-leaf) once and in that order, as its first processor
// answered them: the basic and extended leaves as sub-leaf 0, leaf 2 by execution (from 0), the
// sub-leaf tables and the general table. Asked again, they give the same record.
std::vector<LEAF_ROW> held_rows(const CPU_PKG& pkg);
