// Value fields, from the SDM's CPUID chapter (leaves 5, 6, 0Dh, 14h, 15h, 16h, 1Dh, 1Eh, 24h) and
// the AMD APM appendix E (8000000Ah, 80000008h ECX and EDX, 8000001Fh).
#include "decode/value_fields.h"

#include <cstdarg>
#include <cstdio>

#include "capture/recorded_rows.h"
#include "decode/feature_table.h"

namespace {

__attribute__((format(printf, 2, 3))) void add(std::vector<std::string>& lines, const char* format, ...) {
  char text[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  lines.emplace_back(text);
}

std::optional<uint32_t> nonzero(uint32_t v) { return v != 0 ? std::optional<uint32_t>(v) : std::nullopt; }

}  // namespace

FREQUENCIES frequencies(const CPU_PKG& whole) {
  // A package of several kinds runs as fast as its first kind, the performance cores, states; its own
  // capture lies on the processor it lists first, which may be of a slower kind.
  const CPU_PKG& pkg = whole.kinds.empty() || whole.kinds[0] == nullptr ? whole : *whole.kinds[0];
  FREQUENCIES f;
  const std::optional<REG32> crystal = recorded_answer(pkg, 0x15);
  if (crystal && crystal->eax != 0 && crystal->ecx != 0) {
    const uint64_t hz = static_cast<uint64_t>(crystal->ecx) * crystal->ebx / crystal->eax;
    f.tsc_mhz = nonzero(static_cast<uint32_t>((hz + 500000) / 1000000));
  }
  if (const std::optional<REG32> r = recorded_answer(pkg, 0x16)) {
    f.base_mhz = nonzero(bits(r->eax, 15, 0));
    f.max_mhz = nonzero(bits(r->ebx, 15, 0));
    f.bus_mhz = nonzero(bits(r->ecx, 15, 0));
  }
  // Without the crystal's frequency the TSC runs at the base frequency the processor states.
  if (!f.tsc_mhz && f.base_mhz && crystal && crystal->ebx != 0)
    f.tsc_mhz = f.base_mhz;
  return f;
}

std::vector<XSAVE_COMPONENT> xsave_components(const CPU_PKG& pkg) {
  std::vector<XSAVE_COMPONENT> out;
  for (const LEAF_ROW& row : recorded_rows(pkg))
    if (row.leaf == 0xD && row.sub >= 2 && row.sub < 64 && row.r.eax != 0)
      out.push_back({row.sub, row.r.eax, row.r.ebx, bit(row.r.ecx, 0), bit(row.r.ecx, 1)});
  return out;
}

std::vector<std::string> value_lines(uint16_t vendors, const LEAF_ROW& row) {
  std::vector<std::string> lines;
  const REG32& r = row.r;
  const bool intel = (vendors & kFvIntel) != 0;
  switch (row.leaf) {
    case 0x5:
      add(lines, "monitor line size %u-%u bytes", bits(r.eax, 15, 0), bits(r.ebx, 15, 0));
      for (unsigned c = 0; c < 8; ++c)
        if (bits(r.edx, 4 * c + 3, 4 * c) != 0) add(lines, "C%u sub-states %u", c, bits(r.edx, 4 * c + 3, 4 * c));
      break;
    case 0x6:
      add(lines, "thermal interrupt thresholds %u", bits(r.ebx, 3, 0));
      if (intel && bits(r.ecx, 15, 8) != 0) add(lines, "Thread Director classes %u", bits(r.ecx, 15, 8));
      if (intel && bits(r.edx, 1, 0) != 0)
        add(lines, "feedback table %u pages, row %u", bits(r.edx, 11, 8) + 1, bits(r.edx, 31, 16));
      break;
    case 0xD:
      if (row.sub == 0) {
        add(lines, "XSAVE area %u bytes for XCR0 now, %u bytes for every component", r.ebx, r.ecx);
      } else if (row.sub == 1) {
        if (r.ebx != 0) add(lines, "XSAVES area %u bytes for XCR0 | IA32_XSS now", r.ebx);
      } else if (r.eax != 0) {
        add(lines, "component %u: %u bytes at offset %u", row.sub, r.eax, r.ebx);
      }
      break;
    case 0x14:
      if (row.sub == 1) {
        add(lines, "address ranges %u", bits(r.eax, 2, 0));
        add(lines, "MTC periods 0x%04x, cycle thresholds 0x%04x, PSB frequencies 0x%04x", bits(r.eax, 31, 16),
            bits(r.ebx, 15, 0), bits(r.ebx, 31, 16));
      }
      break;
    case 0x15:
      if (r.eax != 0) add(lines, "TSC/crystal ratio %u/%u", r.ebx, r.eax);
      if (r.ecx != 0) add(lines, "crystal %u Hz", r.ecx);
      if (r.eax != 0 && r.ecx != 0)
        add(lines, "TSC %u MHz", static_cast<uint32_t>((static_cast<uint64_t>(r.ecx) * r.ebx / r.eax + 500000) / 1000000));
      break;
    case 0x16:
      add(lines, "base %u MHz, maximum %u MHz, bus %u MHz", bits(r.eax, 15, 0), bits(r.ebx, 15, 0), bits(r.ecx, 15, 0));
      break;
    case 0x1D:
      if (row.sub == 0) add(lines, "tile palettes %u", r.eax);
      else if (r.eax != 0)
        add(lines, "palette %u: %u bytes, %u bytes a tile, %u bytes a row, %u tiles, %u rows", row.sub,
            bits(r.eax, 15, 0), bits(r.eax, 31, 16), bits(r.ebx, 15, 0), bits(r.ebx, 31, 16), bits(r.ecx, 15, 0));
      break;
    case 0x1E:
      if (row.sub == 0 && r.ebx != 0) add(lines, "TMUL %u rows, %u bytes a column", bits(r.ebx, 7, 0), bits(r.ebx, 23, 8));
      break;
    case 0x24:
      if (row.sub == 0 && r.ebx != 0) add(lines, "AVX10 version %u", bits(r.ebx, 7, 0));
      break;
    case 0x8000000Au:
      if (!intel) add(lines, "SVM revision %u, %u ASIDs", bits(r.eax, 7, 0), r.ebx);
      break;
    case 0x80000008u:
      if (!intel) {
        add(lines, "cores %u, APIC id bits %u, performance TSC %u bits", bits(r.ecx, 7, 0) + 1, bits(r.ecx, 15, 12),
            40 + 8 * bits(r.ecx, 17, 16));
        add(lines, "INVLPGB pages %u, RDPRU highest id %u", bits(r.edx, 15, 0), bits(r.edx, 31, 16));
      }
      break;
    case 0x8000001Fu:
      if (!intel)
        add(lines, "C-bit %u, address reduction %u bits, VMPLs %u, encrypted guests %u, lowest SEV-ES ASID %u",
            bits(r.ebx, 5, 0), bits(r.ebx, 11, 6), bits(r.ebx, 15, 12), r.ecx, r.edx);
      break;
    default: break;
  }
  return lines;
}
