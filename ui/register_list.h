// The register dialog's list as plain data: one row per executed leaf and sub-leaf of a package.
#pragma once

#include <string>
#include <vector>

#include "capture/cpu_sys.h"
#include "ui/summary_list.h"

struct RegisterRow {
  std::string leaf;  // column 0, e.g. "0x00000004"
  std::string sub;   // column 1: "0x00000001", "0回目", or empty
  REG32 regs;        // columns 2 to 5, shown as "0x%.8x"
  friend bool operator==(const RegisterRow&, const RegisterRow&) = default;
};

std::vector<ListColumn> register_columns();  // the six columns, 96 pixels each
// The same columns with the input EAX and the output EAX told apart in their headers, as the dialog
// shows them.
std::vector<ListColumn> labelled_register_columns();
// The labelled columns for a list whose client area is `client_width` pixels wide at `dpi`: each at
// least its width (for 96 DPI, scaled), all of them sharing what the list has beyond that.
std::vector<ListColumn> fitted_register_columns(int client_width, int dpi);
std::vector<RegisterRow> register_rows(const CPU_PKG& pkg);
std::vector<std::string> register_cells(const RegisterRow& row);  // the six cell texts of a row
std::vector<std::string> socket_entries(const CPU_SYS& sys);       // "0", "1", ...: entry i is package i

// Rows of the register list in the raw form of `cpuid -r` ("CPU 0:", then one line a row with its
// leaf, sub-leaf and the four registers), so that the text replays as a recording of one processor.
// Leaf 2's later executions, which that form has no place for, are left out; its first stands as
// sub-leaf 0, as do the leaves without a sub-leaf.
std::string cpuid_r_rows(const std::vector<RegisterRow>& rows);

// A kind whose registers the dialog can show for a package of several kinds: its entry in the kind
// list, as the drawing's legend names it ("P=パフォーマンスコア"), and the kind's own record, whose
// register_rows the list then holds.
struct RegisterKind {
  std::string entry;
  const CPU_PKG* capture;
  friend bool operator==(const RegisterKind&, const RegisterKind&) = default;
};
// Every kind of `pkg` in the package's kind order; none on a package of one kind, whose own rows are
// the only ones.
std::vector<RegisterKind> register_kinds(const CPU_PKG& pkg);
// The entry of register_kinds shown first: the kind of the package's first processor, whose answers
// the package's own rows hold.
std::size_t first_register_kind(const CPU_PKG& pkg);
