#include "ui/register_list.h"

#include "report/text_format.h"

std::vector<ListColumn> register_columns() {
  return {{"EAX", 96}, {"ECX or 回数", 96}, {"EAX", 96}, {"EBX", 96}, {"ECX", 96}, {"EDX", 96}};
}

// The same leaves, sub-leaves and order as the report's register dump, read as thread 0 sees them.
std::vector<RegisterRow> register_rows(const CPU_PKG& pkg) {
  std::vector<RegisterRow> rows;
  auto sub_leaf_rows = [&rows](uint32_t leaf, const REG32* table, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) rows.push_back({strf("0x%.8x", leaf), strf("0x%.8x", k), table[k]});
  };
  // The lookups answer for the first thread from its ids; a record without threads has none to read.
  const bool has_ids = pkg.threadMax > 0 && pkg.apic != nullptr && pkg.x2apic != nullptr;
  for (uint32_t e = 0; e < pkg.cpuid_max; ++e) {
    switch (e) {
      case 2:
        for (uint32_t k = 0; k < pkg.cpuid2_max; ++k)
          rows.push_back({"0x00000002", strf("%d回目", static_cast<int>(k)), pkg.cpuid2_tbl[k]});
        break;
      case 4:
        sub_leaf_rows(4, pkg.cpuid4_tbl, pkg.cpuid4_max);
        break;
      case 7:
        sub_leaf_rows(7, pkg.cpuid7_tbl, pkg.cpuid7_max);
        break;
      case 11:
        for (uint32_t k = 0; k < pkg.cpuid11_max; ++k) {
          RegisterRow row{"0x0000000b", strf("0x%.8x", k), {}};
          if (has_ids)
            pkg.cpuidex_get(0, row.regs, 11, k);
          else
            row.regs = pkg.cpuid11_tbl[k];
          rows.push_back(std::move(row));
        }
        break;
      default: {
        RegisterRow row{strf("0x%.8x", e), {}, {}};
        if (has_ids)
          pkg.cpuid_get(0, row.regs, e);
        else
          row.regs = pkg.cpuid_tbl[e];
        rows.push_back(std::move(row));
      }
    }
  }
  for (uint32_t k = 0; k < pkg.cpuid80000000_max; ++k)
    rows.push_back({strf("0x%.8x", 0x80000000u + k), {}, pkg.cpuid80000000_tbl[k]});
  return rows;
}

std::vector<std::string> register_cells(const RegisterRow& row) {
  return {row.leaf, row.sub, strf("0x%.8x", row.regs.eax), strf("0x%.8x", row.regs.ebx),
          strf("0x%.8x", row.regs.ecx), strf("0x%.8x", row.regs.edx)};
}

std::vector<std::string> socket_entries(const CPU_SYS& sys) {
  std::vector<std::string> entries;
  for (std::size_t p = 0; p < sys.packages().size(); ++p) entries.push_back(strf("%d", static_cast<int>(p)));
  return entries;
}
