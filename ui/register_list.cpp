#include "ui/register_list.h"

#include "decode/package_kinds.h"
#include "capture/recorded_rows.h"
#include "base/catalogue.h"
#include "base/text_format.h"
#include "ui/topology_layout.h"

#include <string>

std::vector<ListColumn> register_columns() {
  return {{"EAX", 96}, {tr(Text::column_ecx_or_count), 96}, {"EAX", 96}, {"EBX", 96}, {"ECX", 96}, {"EDX", 96}};
}

std::vector<ListColumn> labelled_register_columns() {
  std::vector<ListColumn> columns = register_columns();
  columns[0].text = tr(Text::column_eax_in);
  columns[2].text = tr(Text::column_eax_out);
  return columns;
}

std::vector<ListColumn> fitted_register_columns(int client_width, int dpi) {
  std::vector<ListColumn> columns = labelled_register_columns();
  int total = 0;
  for (ListColumn& column : columns) total += column.width = scaled(column.width, dpi);
  const int extra = client_width - total;
  if (extra <= 0) return columns;
  const int share = extra / static_cast<int>(columns.size());
  for (ListColumn& column : columns) column.width += share;
  columns.back().width += extra - share * static_cast<int>(columns.size());
  return columns;
}

// The same leaves, sub-leaves and order as the report's register dump, read as thread 0 sees them.
std::vector<RegisterRow> register_rows(const CPU_PKG& pkg) {
  std::vector<RegisterRow> rows;
  // Thread 0 answers from its ids; a record without threads has none to read.
  const bool has_ids = pkg.threadMax > 0 && pkg.apic != nullptr && pkg.x2apic != nullptr;
  for_each_recorded_row(pkg, [&](const RECORDED_ROW& row) {
    if (row.leaf == 13 && row.sub) return;  // leaf 0Dh is shown by its basic row alone
    RegisterRow out{strf("0x%.8x", row.leaf), {}, row.regs};
    if (row.table == RowTable::leaf2) {
      // A thread's answer is leaf 2's first execution alone; the list shows each one as recorded.
      out.sub = trf(Text::leaf2_execution, static_cast<int>(*row.sub));
    } else {
      if (row.sub) out.sub = strf("0x%.8x", *row.sub);
      if (has_ids) out.regs = thread_answer(pkg, 0, row.leaf, row.sub);
    }
    rows.push_back(std::move(out));
  });
  return rows;
}

std::vector<std::string> register_cells(const RegisterRow& row) {
  return {row.leaf, row.sub, strf("0x%.8x", row.regs.eax), strf("0x%.8x", row.regs.ebx),
          strf("0x%.8x", row.regs.ecx), strf("0x%.8x", row.regs.edx)};
}

std::string cpuid_r_rows(const std::vector<RegisterRow>& rows) {
  std::string out = "CPU 0:\n";
  for (const RegisterRow& row : rows) {
    uint32_t sub = 0;
    if (row.sub.starts_with("0x")) {
      sub = static_cast<uint32_t>(std::stoul(row.sub.substr(2), nullptr, 16));
    } else if (!row.sub.empty() && row.sub != trf(Text::leaf2_execution, 0)) {  // leaf 2's later calls: no cpuid -r row
      continue;
    }
    appendf(out, "   0x%08x 0x%02x: eax=0x%08x ebx=0x%08x ecx=0x%08x edx=0x%08x\n",
            static_cast<unsigned>(std::stoul(row.leaf.substr(2), nullptr, 16)), sub, row.regs.eax, row.regs.ebx,
            row.regs.ecx, row.regs.edx);
  }
  return out;
}

std::vector<std::string> socket_entries(const CPU_SYS& sys) {
  std::vector<std::string> entries;
  for (std::size_t p = 0; p < sys.packages().size(); ++p) entries.push_back(strf("%d", static_cast<int>(p)));
  return entries;
}

std::vector<RegisterKind> register_kinds(const CPU_PKG& pkg) {
  std::vector<RegisterKind> out;
  if (pkg.kinds.empty()) return out;
  for (const PACKAGE_KIND& kind : kinds_of(pkg)) out.push_back({kind_legend_text(kind.label), kind.capture});
  return out;
}

std::size_t first_register_kind(const CPU_PKG& pkg) {
  const CPU_PKG* first = pkg.threadMax > 0 ? pkg.kind_of(0) : nullptr;
  const std::vector<RegisterKind> kinds = register_kinds(pkg);
  for (std::size_t k = 0; k < kinds.size(); ++k)
    if (kinds[k].capture == first) return k;
  return 0;
}
