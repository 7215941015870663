// The first half of the report: the package list and every captured register, undecoded.
#include "report/register_dump.h"

#include "capture/cpu_sys.h"
#include "capture/recorded_rows.h"
#include "base/catalogue.h"
#include "base/text_format.h"

namespace {

// The "Thread" heading row over a row of ids: each thread's number, right-aligned in two places after
// `lead`, with a space after it.
void append_thread_numbers(std::string& out, uint32_t threads, const char* lead) {
  out += "\tThread\t";
  for (uint32_t t = 0; t < threads; ++t) {
    out += lead;
    append_decimal(out, static_cast<int>(t), 2);
    out += ' ';
  }
  out += "\n";
}

void print_regs(const CPU_PKG& pkg, std::string& out) {
  out += tr_file(Text::report_registers);
  out += "\tin EAX     in ECX     \t- out EAX    , out EBX     , out ECX    , out EDX\n";
  for_each_recorded_row(pkg, [&out](const RECORDED_ROW& row) {
    if (row.leaf == 13 && row.sub) return;  // leaf 0Dh is shown by its basic row alone
    out += "\t0x";
    append_hex(out, row.leaf, 8);
    if (row.sub) {
      out += " 0x";
      append_hex(out, *row.sub, 8);
      out += "\t- ";
    } else {
      out += "\t\t- ";
    }
    append_registers(out, row.regs);
    out += "\n";
  });

  out += "    APIC CPUID in EAX=1 out EBX[31:24]\n";
  append_thread_numbers(out, pkg.threadMax, "   ");
  out += "\tAPIC\t";
  for (uint32_t t = 0; t < pkg.threadMax; ++t) {
    out += " 0x";
    append_hex(out, pkg.apic[t], 2);
    out += ' ';
  }
  out += "\n";

  if (pkg.cpuid_max > 11) {
    out += "    x2APIC CPUID in EAX=11 out EDX\n";
    out += "\n\tx2APIC\t";
    append_thread_numbers(out, pkg.threadMax, "    ");
    for (uint32_t t = 0; t < pkg.threadMax; ++t) {
      out += "0x";
      append_hex(out, static_cast<uint32_t>(pkg.x2apic[t]), 4);
      out += ' ';
    }
    out += "\n";
  }
}

}  // namespace

void print_dump(const CPU_SYS& sys, std::string& out) {
  out += tr_file(Text::report_configuration);
  const auto in_use = sys.packages();
  for (std::size_t i = 0; i < in_use.size(); ++i)
    out += trf_file(Text::report_package_brand, static_cast<int>(i), in_use[i]->brand().c_str());
  out += tr_file(Text::report_cpuid_output);
  for (std::size_t i = 0; i < in_use.size(); ++i) {
    out += trf_file(Text::report_package_brand, static_cast<int>(i), in_use[i]->brand().c_str());
    print_regs(*in_use[i], out);
  }
}
