// A package's recorded answers, read one way: the lookup of one (leaf, sub-leaf), the thread's view of
// it, and one walk over everything the package recorded, in leaf order, for every reader that lists
// rows (the register dump, the register list, the emulation header, the machine-readable output, the
// feature decoders). Only the emulated lookups and the emulation header index the tables themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "capture/cpu_pkg.h"

// What the package's first processor answered for `leaf` and `sub`, as recorded; none where nothing
// was. A leaf kept by sub-leaf (leaves 4, 7, 0Bh and 0Dh in their tables, a leaf of the general table)
// answers only its recorded sub-leaves, sub-leaf 0 of leaves 7 and 0Dh also from the basic row where
// their table is empty; the end of a leaf 4 or 0Bh enumeration is not kept. Any other leaf is read
// once and answers the same for every sub-leaf, as the processor does.
std::optional<REG32> recorded_answer(const CPU_PKG& pkg, uint32_t leaf, uint32_t sub = 0);
// The same, zeros where nothing was recorded, as the processor answers past an enumeration's end.
REG32 answer(const CPU_PKG& pkg, uint32_t leaf, uint32_t sub = 0);
// What thread `thread` of the package answers, with its own ids (leaf 1 EBX[31:24], the x2APIC id of
// the topology leaves) and, on a package of several kinds, as its kind's first processor: for a leaf
// read by sub-leaf `sub`, or for a leaf read once (no sub-leaf).
REG32 thread_answer(const CPU_PKG& pkg, uint32_t thread, uint32_t leaf, std::optional<uint32_t> sub);
// Leaf 2's results, one per execution, in order (its first result says how many there are).
std::span<const REG32> leaf2_results(const CPU_PKG& pkg);

// The table of CPU_PKG that a recorded row is kept in.
enum class RowTable { basic, leaf2, leaf4, leaf7, leaf11, leaf13, general, extended };

struct RECORDED_ROW {
  uint32_t leaf;
  std::optional<uint32_t> sub;  // the sub-leaf (for leaf 2 the execution, from 0); none for a leaf read once
  REG32 regs;                   // as stored, before any per-thread answer of the lookups
  RowTable table;
};

// Calls `visit` for every recorded row of `pkg` that the raw lists show, in leaf order:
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

// Every (leaf, sub-leaf) the package answers, once each, in that order, with recorded_answer's
// registers: the rows the feature decoders read (leaf 2 once, as sub-leaf 0).
std::vector<LEAF_ROW> recorded_rows(const CPU_PKG& pkg);
// The same, of one leaf alone.
std::vector<LEAF_ROW> recorded_rows(const CPU_PKG& pkg, uint32_t leaf);
