// Emulation headers: each package as a C++ structure that loads the recorded tables into CPU_PKG.
#include "report/emulation_header.h"

#include <cstring>
#include <string_view>

#include "decode/package_kinds.h"
#include "capture/recorded_rows.h"
#include "base/text_format.h"

namespace {

// The brand bytes exactly as the processor gave them: up to the first NUL, at most all 48.
std::string_view raw_brand(const CPU_PKG& pkg) {
  return {pkg.name, strnlen(pkg.name, sizeof pkg.name)};
}

uint32_t leaf1_eax(const CPU_PKG& pkg) { return pkg.cpuid_max > 1 ? pkg.cpuid_tbl[1].eax : 0; }

// The body of a C++ string literal holding exactly `bytes`. Every byte outside printable ASCII
// becomes a three-digit octal escape, which no following character can extend; a "?" after a "?"
// is escaped so that a compiler with trigraphs enabled reads no trigraph.
std::string literal_body(std::string_view bytes) {
  std::string out;
  char previous = '\0';
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"' || (c == '?' && previous == '?')) {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      appendf(out, "\\%.3o", byte);
    } else {
      out += c;
    }
    previous = c;
  }
  return out;
}

// The brand as the text of a "//" comment: control characters would end or garble the line, and a
// backslash (or the trigraph "??/") at its end, even before trailing spaces, would splice the next
// line into the comment, so such an end gets a full stop after it.
std::string comment_text(std::string_view bytes) {
  std::string safe(bytes);
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  const std::size_t last = safe.find_last_not_of(' ');
  if (last != std::string::npos) {
    const std::string_view head = std::string_view(safe).substr(0, last + 1);
    if (head.ends_with('\\') || head.ends_with("?\?/")) safe += '.';
  }
  return brand_bytes_to_text(safe.data(), safe.size());
}

// The structure name's stem: the tag in capitals with "-" as "_", and whatever else cannot stand in
// an identifier also as "_". Names with "__" anywhere, or with a leading "_" at global scope, are the
// compiler's own, so runs of "_" become one and none leads or trails (the "_CPU" suffix follows); a
// stem that would start with a digit starts with "CPU_".
std::string class_stem(const std::string& tag) {
  std::string stem;
  for (const char c : tag) {
    char out = '_';
    if (c >= 'a' && c <= 'z') out = static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out = c;
    if (out == '_' && (stem.empty() || stem.back() == '_')) continue;
    stem += out;
  }
  if (!stem.empty() && stem.back() == '_') stem.pop_back();
  if (stem.empty()) return "CPU";
  if (stem[0] >= '0' && stem[0] <= '9') stem.insert(0, "CPU_");
  return stem;
}

void append_rows(std::string& out, const REG32* rows, uint32_t count) {
  for (uint32_t j = 0; j < count; ++j) {
    const REG32& r = rows[j];
    out += "\t\t\t{ ";
    append_registers(out, r);
    out += " }, // 0x";
    append_hex(out, j, 8);
    out += "\n";
  }
}

// One register table: the static array `array` of `rows`, and the record's `field`_tbl and `field`_max
// pointing at it.
void append_table(std::string& out, const char* array, const char* field, const REG32* rows, uint32_t count) {
  appendf(out, "\t\tstatic REG32 %s[] = {\n", array);
  append_rows(out, rows, count);
  appendf(out, "\t\t};\n\t\t%s_tbl = %s;\n\t\t%s_max = sizeof(%s) / sizeof(REG32);\n", field, array, field, array);
}

// Ids are written unsigned: they initialise DWORD arrays, where a negative constant would not compile.
void append_ids(std::string& out, const DWORD* ids, uint32_t count) {
  for (uint32_t t = 0; t < count; ++t) {
    if (t > 0) out += ",";
    appendf(out, "%u", static_cast<unsigned>(ids[t]));
  }
}

// The structure "<stem>_CPU" that rebuilds one record: `members` is declared before its constructor
// and `tail` ends the constructor, after cache_set.
void append_structure(std::string& out, const CPU_PKG& pkg, const std::string& stem, const std::string& comment,
                      const std::string& members, const std::string& tail) {
  const char* s = stem.c_str();
  appendf(out, "struct %s_CPU : public CPU_PKG{ // %s\n", s, comment.c_str());
  out += members;
  appendf(out, "\t%s_CPU() : CPU_PKG(){\n\t\tDWORD n;\n\t\tcoreMax = %i;\n\t\tthreadMax = %i;\n", s,
          static_cast<int>(pkg.coreMax), static_cast<int>(pkg.threadMax));

  append_table(out, "r", "cpuid", pkg.cpuid_tbl, pkg.cpuid_max);
  out += "\n";

  out += "\t\tstatic DWORD a[] = {\n\t\t\t";
  append_ids(out, pkg.apic, pkg.threadMax);
  out += "\n\t\t};\n\n";

  append_table(out, "r2", "cpuid2", pkg.cpuid2_tbl, pkg.cpuid2_max);
  out += "\n";
  append_table(out, "r4", "cpuid4", pkg.cpuid4_tbl, pkg.cpuid4_max);
  out += "\n";

  if (pkg.cpuid_max > 7) {
    append_table(out, "r7", "cpuid7", pkg.cpuid7_tbl, pkg.cpuid7_max);
    out += "\n";
  }
  if (pkg.cpuid_max > 11) {
    append_table(out, "r11", "cpuid11", pkg.cpuid11_tbl, pkg.cpuid11_max);
    out += "\n";
    out += "\t\tstatic DWORD x[] = { ";
    append_ids(out, pkg.x2apic, pkg.threadMax);
    out += "\n\t\t};\n";
    out += "\t\tx2apic = new DWORD[threadMax];\n\t\tfor (n = 0; n < threadMax; n++){\n\t\t\tx2apic[n] = x[n];\n\t\t}\n\n";
  }
  if (pkg.cpuid_max > 13) {
    append_table(out, "r13", "cpuid13", pkg.cpuid13_tbl, pkg.cpuid13_max);
  }

  append_table(out, "r8", "cpuid80000000", pkg.cpuid80000000_tbl, pkg.cpuid80000000_max);
  out += "\n";

  // The general table, written only when there is one, so that a package without such rows keeps
  // its header as before (and an array of no rows would not compile).
  if (pkg.leaf_max > 0) {
    out += "\t\tstatic LEAF_ROW g[] = {\n";
    for_each_recorded_row(pkg, [&out](const RECORDED_ROW& row) {
      if (row.table != RowTable::general) return;
      out += "\t\t\t{ 0x";
      append_hex(out, row.leaf, 8);
      out += ", 0x";
      append_hex(out, row.sub.value_or(0), 8);
      out += ", { ";
      append_registers(out, row.regs);
      out += " } },\n";
    });
    out += "\t\t};\n\t\tleaf_tbl = g;\n\t\tleaf_max = sizeof(g) / sizeof(LEAF_ROW);\n\n";
  }

  out += "\t\tapic = new DWORD[threadMax];\n\t\tthreadvec = new int[threadMax];\n\t\tcorevec = new int[threadMax];\n"
         "\t\tfor (n = 0; n < threadMax; n++){\n\t\t\tapic[n] = a[n];\n\t\t}\n";
  if (pkg.cpuid80000000_max >= 5) {
    out += "\t\tcpunameA = (char*)&r8[2];\n\t\tfor (n = 0; n < 48; n++)\n\t\t\tname[n] = cpunameA[n];\n";
  } else {
    // Without leaves 80000002h to 80000004h the table holds no brand string to point at.
    out += "\t\tcpunameA = nullptr;\n\t\tfor (n = 0; n < 48; n++)\n\t\t\tname[n] = 0;\n";
  }
  out += "\t\tcache_set();\n" + tail + "\t}\n";

  appendf(out, "\t~%s_CPU(){\n\t\tdelete []apic;\n\t\tdelete []threadvec;\n\t\tdelete []corevec;\n", s);
  if (pkg.cpuid_max > 11) out += "\t\tdelete []x2apic;\n";
  out += "\t}\n};\n\n";
}

const char* kind_class_name(KIND_CLASS cls) {
  switch (cls) {
    case KIND_CLASS::performance: return "performance";
    case KIND_CLASS::efficiency: return "efficiency";
    case KIND_CLASS::lp_efficiency: return "lp_efficiency";
    case KIND_CLASS::other: break;
  }
  return "other";
}

}  // namespace

std::string print_emu(const CPU_PKG& pkg, const std::string& tag) {
  const std::string stem = class_stem(tag);
  const std::string_view brand = raw_brand(pkg);
  const char* s = stem.c_str();
  std::string out;

  out += "#ifndef CPU_EMU\n";
  appendf(out, "\t#define CPU_EMU \"%s\"\n\n", literal_body(brand).c_str());
  out += "#endif\n";

  // A package of several kinds: a structure per kind before the package's, held by it as members and
  // handed to set_kinds with the kind of each thread, so that each thread answers its kind's leaves.
  std::string members, tail;
  if (!pkg.kinds.empty()) {
    std::string pointers;
    for (const CPU_PKG* kind : pkg.kinds) {
      const std::string name = kind_name(kind->kind);
      const std::string kind_stem = class_stem(stem + "_" + name);
      append_structure(out, *kind, kind_stem, comment_text(brand) + " (" + name + ")", "",
                       strf("\t\tkind = CORE_KIND{KIND_CLASS::%s, 0x%x, %u};\n", kind_class_name(kind->kind.cls),
                            kind->kind.number, kind->kind.variant));
      appendf(members, "\t%s_CPU kind_%s;\n", kind_stem.c_str(), name.c_str());
      appendf(pointers, "%s&kind_%s", pointers.empty() ? " " : ", ", name.c_str());
    }
    tail += "\t\tstatic const unsigned k[] = { ";
    for (std::size_t t = 0; t < pkg.kindvec.size(); ++t) appendf(tail, t == 0 ? "%u" : ",%u", pkg.kindvec[t]);
    tail += " };\n";
    appendf(tail, "\t\tset_kinds({%s }, std::vector<uint32_t>(k, k + sizeof(k) / sizeof(k[0])));\n", pointers.c_str());
  }
  append_structure(out, pkg, stem, comment_text(brand), members, tail);
  out += "#ifndef CPU_EMU_MULTI\n";
  appendf(out, "\ttypedef %s_CPU CPU_EMU_CLASS;\n", s);
  out += "#endif\n";
  return out;
}

std::vector<EmuHeader> emu_headers(const CPU_SYS& sys, const std::function<std::string(const CPU_PKG&)>& tag_of) {
  std::vector<EmuHeader> headers;
  const CPU_PKG* previous = nullptr;
  for (const auto& pkg : sys.packages()) {
    // Only neighbours are compared; the first package always has its file, whatever its key.
    const bool same = previous != nullptr && leaf1_eax(*pkg) == leaf1_eax(*previous) &&
                      raw_brand(*pkg) == raw_brand(*previous);
    if (!same) {
      std::string tag = tag_of(*pkg);
      headers.push_back({pkg.get(), tag, tag + "_emu.h"});
    }
    previous = pkg.get();
  }
  return headers;
}

void write_emu(const CPU_SYS& sys, OutputFiles& files, const std::function<std::string(const CPU_PKG&)>& tag_of) {
  for (const EmuHeader& header : emu_headers(sys, tag_of)) files.write(header.name, print_emu(*header.pkg, header.tag));
}
