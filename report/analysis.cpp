// The second half of the report: counts, features, caches, topology and the decoded leaf blocks of
// every package, read from what capture recorded.
#include "report/analysis.h"

#include <cstring>
#include <span>

#include "capture/cache_table.h"
#include "decode/package_facts.h"
#include "decode/package_kinds.h"
#include "capture/cpu_sys.h"
#include "capture/recorded_rows.h"
#include "decode/feature_names.h"
#include "decode/feature_table.h"
#include "decode/hypervisor.h"
#include "base/catalogue.h"
#include "base/text_format.h"
#include "decode/feature_summary.h"
#include "decode/identity_table.h"
#include "decode/os_state.h"
#include "decode/x86_64_level.h"
#include "decode/tlb_table.h"
#include "decode/value_fields.h"

namespace {

void print_bit_line(std::string& out, int b, const char* text) {
  out += "\t\t";
  append_decimal(out, b, 2, '0');
  out += ':';
  out += text;
  out += '\n';
}

// A feature table row's text, with the short name that the JSON's flags use.
void print_row_line(std::string& out, int b, const FEATURE_ROW& row) {
  if (row.name[0] == '\0') return print_bit_line(out, b, row.text);
  print_bit_line(out, b, strf("%s (%s)", row.text, row.name).c_str());
}

// The XCR0 bits the operating system leaves off, where the capture knows XCR0; 0 where it does not.
uint64_t os_off(const CPU_PKG& pkg) { return pkg.xcr0 ? ~*pkg.xcr0 : 0; }

// Under a feature whose register state the operating system leaves off, a line saying so.
void print_os_off(std::string& out, const FEATURE_ROW* row, uint64_t off) {
  if (row != nullptr && (xcr0_needed(row->name) & off) != 0) out += tr_file(Text::analysis_os_off);
}

bool reserved_text(const char* text) {
  return std::strcmp(text, "Reserved") == 0 || std::strcmp(text, "予約済み") == 0;
}

// One line per set bit, from bit 31 down, each with its name. A bit the fixed table still calls
// reserved takes its name from the feature table where a manual has since defined it. The fixed
// tables' names are the Japanese report's own: an English report names every bit from the feature
// table, the vendors' names, and a bit that no row defines as reserved.
void print_set_bits(std::string& out, uint32_t reg, const BIT_NAME (&names)[32], const REGISTER_ROWS& rows,
                    uint64_t off = 0) {
  const bool english = file_language() == Lang::en;
  for (int b = 31; b >= 0; --b) {
    if (!bit(reg, static_cast<unsigned>(b))) continue;
    const char* text = bit_name(names, static_cast<uint32_t>(b));
    if ((english || reserved_text(text)) && rows.bit[b] != nullptr) print_row_line(out, b, *rows.bit[b]);
    else print_bit_line(out, b, english && reserved_text(text) ? "Reserved" : text);
    print_os_off(out, rows.bit[b], off);
  }
}

// The registers of one recorded row that hold feature bits, each as "\tEDX\t0x..." with a line per
// set bit the table defines; `skip` masks the registers a fixed block of the leaf already wrote.
void print_feature_registers(uint16_t vendors, const LEAF_ROW& row, unsigned skip, std::string& out, uint64_t off) {
  for (uint32_t reg = 0; reg < 4; ++reg) {
    if (skip & (1u << reg)) continue;
    const REGISTER_ROWS rows = register_rows(vendors, row.leaf, row.sub, reg);
    if (!rows.any) continue;
    appendf(out, "\t%s\t0x%.8x\n", kRegisterNames[reg], register_of(row.r, reg));
    for (int b = 31; b >= 0; --b)
      if (bit(register_of(row.r, reg), static_cast<unsigned>(b)) && rows.bit[b] != nullptr) {
        print_row_line(out, b, *rows.bit[b]);
        print_os_off(out, rows.bit[b], off);
      }
  }
}

void print_leaf_heading(const LEAF_ROW& row, std::string& out) {
  appendf(out, "    CPUID in EAX=0x%.8X", row.leaf);
  if (row.sub != 0) appendf(out, " ECX=0x%.8X", row.sub);
  out += "\n";
}

bool has_feature_registers(uint16_t vendors, const LEAF_ROW& row, unsigned skip) {
  for (uint32_t reg = 0; reg < 4; ++reg)
    if (!(skip & (1u << reg)) && register_rows(vendors, row.leaf, row.sub, reg).any) return true;
  return false;
}

// The registers of sub-leaf 0 that a fixed block of the leaf writes itself (1 << register).
unsigned fixed_registers(uint32_t leaf) {
  switch (leaf) {
    case 1: return 1u << 2 | 1u << 3;
    case 7: return 1u << 1 | 1u << 2;
    case 10: return 1u << 1;
    default: return 0;
  }
}

// Every recorded sub-leaf of `leaf` with feature bits: sub-leaf 0 of a leaf with a fixed block joins
// that block; every other gets a heading of its own.
void print_leaf_features(uint16_t vendors, std::span<const LEAF_ROW> rows, uint32_t leaf, bool joined,
                         std::string& out, uint64_t off = 0) {
  for (const LEAF_ROW& row : rows) {
    if (row.leaf != leaf) continue;
    const bool join = joined && row.sub == 0;
    const unsigned skip = join ? fixed_registers(leaf) : 0;
    const std::vector<std::string> values = value_lines(vendors, row);
    if (!has_feature_registers(vendors, row, skip) && values.empty()) continue;
    if (!join) print_leaf_heading(row, out);
    print_feature_registers(vendors, row, skip, out, off);
    for (const std::string& v : values) appendf(out, "\t\t%s\n", v.c_str());
  }
}

// On a package of several kinds, the feature bits of every kind but the one whose registers the
// blocks above decoded, each kind under its name, as its own first processor answered.
void print_kind_features(const CPU_PKG& pkg, const PACKAGE_FACTS& facts, std::string& out) {
  if (pkg.kinds.empty()) return;
  const CPU_PKG* own = pkg.kind_of(0);
  for (const PACKAGE_KIND& k : facts.kinds) {
    if (k.capture == own || k.capture == nullptr) continue;
    out += trf_file(Text::analysis_kind_features, k.name.c_str());
    const std::vector<LEAF_ROW> rows = recorded_rows(*k.capture);
    const uint16_t vendors = feature_vendors(*k.capture);
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (i == 0 || rows[i - 1].leaf != rows[i].leaf) print_leaf_features(vendors, rows, rows[i].leaf, false, out);
  }
}

// A package of several kinds also names each thread's kind.
void print_topology(const CPU_PKG& pkg, std::string& out) {
  const bool kinds = !pkg.kinds.empty();
  out += tr_file(Text::analysis_topology);
  out += tr_file(kinds ? Text::analysis_topology_columns_kinds : Text::analysis_topology_columns);
  for (uint32_t j = 0; j < pkg.threadMax; ++j) {
    appendf(out, "\t %7d %10d %10d", static_cast<int>(j), pkg.corevec ? pkg.corevec[j] : 0,
            pkg.threadvec ? pkg.threadvec[j] : 0);
    if (const CPU_PKG* kind = pkg.kind_of(j)) appendf(out, " %s", kind_name(kind->kind).c_str());
    out += "\n";
  }
}

// The kinds of a package of several: their counts, and which kind's first processor the package's
// own registers were read on, so that no reader takes that one kind for the whole package.
void print_kinds(const CPU_PKG& pkg, const PACKAGE_FACTS& facts, std::string& out) {
  if (pkg.kinds.empty()) return;
  out += trf_file(Text::analysis_core_kinds, kind_counts(pkg, true).c_str());
  for (const PACKAGE_KIND& k : facts.kinds)
    out += trf_file(Text::analysis_kind_counts, k.name.c_str(), static_cast<int>(k.cores),
            static_cast<int>(k.threads.size()));
  out += trf_file(Text::analysis_read_on, pkg.threadvec ? pkg.threadvec[0] : 0,
          kind_name(pkg.kind_of(0)->kind).c_str());
}

// Which processor this is: the product's codename, each kind's microarchitecture and the x86-64
// level, each said to be unknown where the table does not know it.
void print_identity(const CPU_PKG& pkg, const PACKAGE_FACTS& facts, std::string& out) {
  out += trf_file(Text::analysis_codename, facts.codename.value_or(tr_file(Text::unknown)).c_str());
  for (const KIND_FACTS& k : facts.kinds) {
    const std::string core = k.microarchitecture.value_or(tr_file(Text::unknown));
    if (k.name.empty()) out += trf_file(Text::analysis_microarchitecture, core.c_str());
    else out += trf_file(Text::analysis_kind_microarchitecture, k.name.c_str(), core.c_str());
  }
  out += trf_file(Text::analysis_level, x86_64_level_text(pkg).c_str());
  // What the operating system enables, where the capture read it: lines only a live run adds.
  if (pkg.xcr0) {
    const std::optional<int> usable = usable_x86_64_level(pkg);
    out += trf_file(Text::analysis_usable_level,
                    usable ? ("x86-64-v" + std::to_string(*usable)).c_str() : tr_file(Text::none));
    appendf(out, "\tXCR0\t0x%.16llx (%s)\n", static_cast<unsigned long long>(*pkg.xcr0), xcr0_components(*pkg.xcr0).c_str());
  }
  if (pkg.os_xstate)
    appendf(out, "\tGetEnabledXStateFeatures\t0x%.16llx (%s)\n", static_cast<unsigned long long>(*pkg.os_xstate),
            xcr0_components(*pkg.os_xstate).c_str());
  if (pkg.microcode) out += trf_file(Text::analysis_microcode, *pkg.microcode);
}

// The rows of a cache table; `threads` numbers its record's threads in the Thread line.
void print_cache_rows(const CPU_PKG& pkg, const std::vector<uint32_t>& threads, std::string& out) {
  for (const CACHE_INFO& c : pkg.cache_rows()) {
    if (c.desc == 0x00 || c.desc == 0x40) continue;
    if (c.type == kTraceCache) {
      appendf(out, "\t   Trace Cache\tL%d %2dway %dkμOPs / %d thread\n", c.level, c.way,
              static_cast<int>(c.size), c.shareCount);
      continue;
    }
    appendf(out, "\t%-18s L%d %2sway %dkb line size %d / %d thread\n", cache_type_name(c.type), c.level,
            cache_ways(c).c_str(), static_cast<int>(c.size), c.line, c.shareCount);
    out += "\t  Thread\t  ";
    for (uint32_t j = 0; j < pkg.threadMax; ++j) {
      out += ' ';
      append_decimal(out, static_cast<int>(j < threads.size() ? threads[j] : j), 2);
    }
    out += "\n";
    // A row that only leaf 2 gave has no ids: a dash holds each thread's place.
    out += "\t  Cache ID\t  ";
    for (uint32_t j = 0; j < pkg.threadMax; ++j) {
      if (c.idvec != nullptr) {
        out += ' ';
        append_decimal(out, static_cast<int>(static_cast<uint32_t>(c.idvec[j]) & c.idMask), 2);
      } else {
        out += "  -";
      }
    }
    out += "\n";
  }
}

}  // namespace

void print_desc(const CACHE_INFO& e, std::string& out) {
  if (e.desc == 0x40) return;  // "no cache": its prefix alone shows it was reported
  if (e.type == kTraceCache) {
    appendf(out, "Trace Cache L%d %dway %dkμOPs\n", e.level, e.way, static_cast<int>(e.size));
    return;
  }
  appendf(out, "%s L%d %dway %dkb line size %d\n", cache_type_name(e.type), e.level, e.way,
          static_cast<int>(e.size), e.line);
}

namespace {

void print_kind_tlbs(const PACKAGE_FACTS& facts, std::string& out) {
  for (const PACKAGE_KIND& k : facts.kinds) {
    if (k.capture == nullptr) continue;
    const std::vector<TLB_INFO> tlbs = tlb_table(*k.capture);
    if (tlbs.empty()) continue;
    out += k.name.empty() ? std::string(tr_file(Text::analysis_tlbs)) : trf_file(Text::analysis_kind_tlbs, k.name.c_str());
    for (const TLB_INFO& t : tlbs) appendf(out, "\t%s\n", tlb_line(t).c_str());
  }
}

void print_kind_caches(const CPU_PKG& pkg, const PACKAGE_FACTS& facts, std::string& out) {
  if (pkg.kinds.empty()) {
    out += tr_file(Text::analysis_caches);
    print_cache_rows(pkg, {}, out);
    return;
  }
  // One block per kind, over that kind's threads, numbered as the package numbers them.
  for (const PACKAGE_KIND& k : facts.kinds) {
    out += trf_file(Text::analysis_kind_caches, k.name.c_str());
    print_cache_rows(*k.capture, k.threads, out);
  }
}

}  // namespace

void print_tlbs(const CPU_PKG& pkg, std::string& out) { print_kind_tlbs(package_facts(pkg), out); }

void print_cache(const CPU_PKG& pkg, std::string& out) { print_kind_caches(pkg, package_facts(pkg), out); }

void print_leaf1(const CPU_PKG& pkg, std::string& out) {
  const REG32 r = answer(pkg, 1);
  const SIGNATURE sig = signature(r.eax);
  out += "    CPUID in EAX=0x00000001\n";
  out += "\tEAX\n";
  appendf(out, "\t\tFamily %x,Model %x,Stepping %x\n", sig.family, sig.model, sig.stepping);
  appendf(out, "\t\tExt Family %.2x,Ext Model %.2x\n", sig.display_family, sig.display_model);
  appendf(out, "\tAPIC\t0x%.2x\n", bits(r.ebx, 31, 24));
  out += trf_file(Text::analysis_brand_index, bits(r.ebx, 7, 0));
  out += trf_file(Text::analysis_line_size, static_cast<int>(bits(r.ebx, 15, 8) * 8));
  out += trf_file(Text::analysis_logical_processors, static_cast<int>(bits(r.ebx, 23, 16)));
  const uint16_t vendors = feature_vendors(pkg);
  appendf(out, "\tECX\t0x%.8x\n", r.ecx);
  print_set_bits(out, r.ecx, cpuid1_ecx_names, register_rows(vendors, 1, 0, 2), os_off(pkg));
  appendf(out, "\tEDX\t0x%.8x\n", r.edx);
  print_set_bits(out, r.edx, cpuid1_edx_names, register_rows(vendors, 1, 0, 3), os_off(pkg));

  // The legacy topology method: logical processors of leaf 1 over the core ids of leaf 4.
  const uint32_t lp = bits(r.ebx, 23, 16);
  const uint32_t cores = bits(answer(pkg, 4).eax, 31, 26) + 1;
  const uint32_t smt = maskwidth((uint64_t{1} << maskwidth(lp)) / cores);
  appendf(out, "\t\tSMT_Mask_Width\t%d\n", static_cast<int>(smt));
  appendf(out, "\t\tCorePlus_Mask_Width\t%d\n", static_cast<int>(smt + maskwidth(cores)));
}

void print_leaf2(const CPU_PKG& pkg, std::string& out) {
  out += "    CPUID in EAX=0x00000002\n";
  const std::span<const REG32> results = leaf2_results(pkg);
  for (uint32_t e = 1; e <= results.size(); ++e) {
    const REG32& r = results[e - 1];
    out += trf_file(Text::analysis_leaf2_execution, static_cast<int>(e));
    append_registers(out, r);
    out += "\n";
    for (uint8_t d : leaf2_descriptors(r)) {
      if (const CACHE_INFO* entry = pkg.cache_find(d)) {
        appendf(out, "\t%.2x ", d);
        print_desc(*entry, out);
        continue;
      }
      // The TLB and prefetch descriptors, which the cache table leaves out.
      const LEAF2_DESCRIPTOR* row = leaf2_descriptor(vendor_rules(pkg).leaf2, d);
      if (row == nullptr) continue;
      for (const TLB_INFO& t : row->tlb)
        if (t.entries != 0) appendf(out, "\t%.2x %s\n", d, tlb_line(t).c_str());
      if (row->prefetch_bytes != 0) appendf(out, "\t%.2x %d-byte prefetching\n", d, row->prefetch_bytes);
    }
  }
  out += "\n";
}

void print_leaf4(const CPU_PKG& pkg, std::string& out) {
  for (const LEAF_ROW& row : recorded_rows(pkg, 4)) {
    const uint32_t k = row.sub;
    const REG32& r = row.r;
    appendf(out, "    CPUID in EAX=0x00000004\tECX=0x%.8x\n", k);
    if (bits(r.eax, 3, 0) == kNullCache) return;
    appendf(out, "\t%iLevel %s  %icore\n", static_cast<int>(bits(r.eax, 7, 5)),
            cache_type_name(bits(r.eax, 4, 0)), static_cast<int>(bits(r.eax, 31, 26) + 1));
    appendf(out, "\t%s %s\n", "Self Initializing", bit(r.eax, 9) ? "Fully Associatve" : "Not Fully Associatve");
    const uint32_t line = bits(r.ebx, 11, 0) + 1, partitions = bits(r.ebx, 21, 12) + 1;
    const uint32_t ways = bits(r.ebx, 31, 22) + 1, sets = r.ecx + 1;
    appendf(out, "\t%iThreads LineSize %i Physical Line Partions %i\n", static_cast<int>(bits(r.eax, 25, 14) + 1),
            static_cast<int>(line), static_cast<int>(partitions));
    // Sets and size are unsigned 32-bit quantities and are printed as such, never as negatives.
    appendf(out, "\t%iWays %uSets\n", static_cast<int>(ways), sets);
    const uint32_t s = partitions * line * ways * sets;
    appendf(out, "\t\t%ubytes", s);
    if (s >= 1024) appendf(out, " %ukbytes", s / 1024);
    if (s / 1048576.0 >= 1.0) appendf(out, " %.1fMbytes", s / 1048576.0);
    out += "\n";
  }
}

void print_leaf7(const CPU_PKG& pkg, std::string& out) {
  const REG32 r = answer(pkg, 7);
  const uint16_t vendors = feature_vendors(pkg);
  out += "    CPUID in EAX=0x00000007\n";
  appendf(out, "\tEBX\t0x%.8x\n", r.ebx);
  print_set_bits(out, r.ebx, cpuid7_ebx_names, register_rows(vendors, 7, 0, 1), os_off(pkg));
  appendf(out, "\tECX\t0x%.8x\n", r.ecx);
  print_set_bits(out, r.ecx, cpuid7_ecx_names, register_rows(vendors, 7, 0, 2), os_off(pkg));
}

void print_leaf10(const CPU_PKG& pkg, std::string& out) {
  const REG32 r = answer(pkg, 10);
  out += "    CPUID in EAX=0x0000000A\n";
  appendf(out, "\tEAX\t0x%.8x\n", r.eax);
  out += trf_file(Text::analysis_pmu_version, static_cast<int>(bits(r.eax, 7, 0)));
  out += trf_file(Text::analysis_pmu_counters, static_cast<int>(bits(r.eax, 15, 8)));
  out += trf_file(Text::analysis_pmu_width, static_cast<int>(bits(r.eax, 23, 16)));
  out += trf_file(Text::analysis_pmu_vector, static_cast<int>(bits(r.eax, 31, 24)));
  print_set_bits(out, r.ebx, cpuid10_ebx_names, register_rows(feature_vendors(pkg), 10, 0, 1));
  out += trf_file(Text::analysis_pmu_fixed, static_cast<int>(bits(r.edx, 4, 0)));
  out += trf_file(Text::analysis_pmu_fixed_width, static_cast<int>(bits(r.edx, 12, 5)));
}

void print_leaf11(const CPU_PKG& pkg, std::string& out) {
  for (const LEAF_ROW& row : recorded_rows(pkg, 11)) {
    const uint32_t k = row.sub;
    const REG32& r = row.r;
    appendf(out, "    CPUID in EAX=0x0000000B ECX=0x%.8x\n", k);
    appendf(out, "\tEAX\t0x%.8x\n", r.eax);
    out += trf_file(Text::analysis_shift, static_cast<int>(bits(r.eax, 4, 0)));
    appendf(out, "\tEBX\t0x%.8x\n", r.ebx);
    appendf(out, "\t\tlevel %d\n", static_cast<int>(bits(r.ebx, 15, 0)));
    appendf(out, "\tECX\t0x%.8x\n", r.ecx);
    appendf(out, "\t\tECXinput %d\n", static_cast<int>(bits(r.ecx, 7, 0)));
    const uint32_t type = bits(r.ecx, 15, 8);
    appendf(out, "\t\ttype %d %s\n", static_cast<int>(type), level_type_name(type));
  }
}

void print_leaf80000008(const CPU_PKG& pkg, std::string& out) {
  const std::optional<REG32> sizes = recorded_answer(pkg, 0x80000008u);
  if (!sizes) return;
  const uint32_t eax = sizes->eax;
  out += "    CPUID in EAX=0x80000008\n";
  out += trf_file(Text::analysis_virtual_size, static_cast<int>(bits(eax, 15, 8)));
  out += trf_file(Text::analysis_physical_size, static_cast<int>(bits(eax, 7, 0)));
}

void print_hypervisor(const CPU_PKG& pkg, std::string& out) {
  const std::optional<std::string> signature = hypervisor_signature(pkg);
  if (!signature) {
    if (hypervisor_bit_without_leaves(pkg))
      out += std::string("    CPUID in EAX=0x40000000\n") + tr_file(Text::analysis_no_hypervisor_leaves);
    return;
  }
  out += "    CPUID in EAX=0x40000000\n";
  // A hypervisor that gives no signature is still one, named as the summary list names it.
  out += trf_file(Text::analysis_hypervisor, signature->empty() ? tr_file(Text::unknown) : signature->c_str());
  out += trf_file(Text::analysis_highest_leaf, *hypervisor_highest_leaf(pkg));
}

void print_package_analysis(const CPU_PKG& pkg, uint32_t index, std::string& out) {
  out += trf_file(Text::analysis_package, static_cast<int>(index));
  out += tr_file(Text::analysis_details);
  out += trf_file(Text::analysis_counts, static_cast<int>(pkg.coreMax), static_cast<int>(pkg.threadMax));
  const PACKAGE_FACTS facts = package_facts(pkg);
  print_kinds(pkg, facts, out);
  print_identity(pkg, facts, out);
  appendf(out, "\t%s\n", print_features(pkg).c_str());
  print_kind_caches(pkg, facts, out);
  print_kind_tlbs(facts, out);
  print_topology(pkg, out);
  const std::vector<LEAF_ROW> rows = recorded_rows(pkg);
  const uint16_t vendors = feature_vendors(pkg);
  // Every leaf in order: its fixed block where it has one, then the feature bits no fixed block names.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const uint32_t leaf = rows[i].leaf;
    if (i > 0 && rows[i - 1].leaf == leaf) continue;
    bool fixed = true;
    switch (leaf) {
      case 1: print_leaf1(pkg, out); break;
      case 2: print_leaf2(pkg, out); break;
      case 4: print_leaf4(pkg, out); break;
      case 7: print_leaf7(pkg, out); break;
      case 10: print_leaf10(pkg, out); break;
      case 11: print_leaf11(pkg, out); break;
      case 0x40000000u: print_hypervisor(pkg, out); break;
      case 0x80000008u: print_leaf80000008(pkg, out); break;
      default: fixed = false;
    }
    if (leaf == 0 || (leaf < 0x40000000u && leaf >= pkg.cpuid_max)) continue;
    print_leaf_features(vendors, rows, leaf, fixed && leaf != 0x40000000u, out, os_off(pkg));
  }
  print_kind_features(pkg, facts, out);
}

void print_analysis(const CPU_SYS& sys, std::string& out) {
  out += tr_file(Text::analysis_title);
  const auto in_use = sys.packages();
  for (std::size_t i = 0; i < in_use.size(); ++i) print_package_analysis(*in_use[i], static_cast<uint32_t>(i), out);
}
