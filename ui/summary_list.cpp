#include "ui/summary_list.h"

#include <algorithm>

#include "capture/cache_table.h"
#include "capture/recorded_rows.h"
#include "decode/package_facts.h"
#include "decode/package_kinds.h"
#include "decode/feature_table.h"
#include "decode/hypervisor.h"
#include "base/catalogue.h"
#include "base/text_format.h"
#include "decode/feature_summary.h"
#include "decode/identity_table.h"
#include "decode/x86_64_level.h"

namespace {

// The labels, from the catalogue; "CPUID" and "Extended CPUID" read the same in every language.
struct RowLabel {
  Text text;
  const char* same = nullptr;  // the label itself where it is no catalogue text
};
constexpr RowLabel kRowLabels[] = {
    {Text::label_name},
    {Text::label_cores},
    {Text::label_threads},
    {Text::label_l1_instruction},
    {Text::label_l1_data},
    {Text::label_l2},
    {Text::label_l3},
    {Text::label_name, "CPUID"},
    {Text::label_name, "Extended CPUID"},
    {Text::label_extensions},
    {Text::label_identity},  // after the ten rows the list began with, so that they keep their positions
};

// Added after the eleven rows only on a virtual machine, so that the rows of a physical machine, and
// their positions, stay as they were.
constexpr Text kVirtualLabel = Text::label_virtual_machine;

std::string cache_text(const CPU_PKG& pkg, const CACHE_INFO* row) {
  if (row == nullptr) return {};
  if (row->type == kTraceCache)
    return trf(Text::trace_cache_cell, static_cast<int>(row->size), row->way,
               static_cast<int>(cache_instances(pkg, *row)));
  // A row known from leaf 2 alone has no sharing data, so its instance count is unknown: leave it out.
  if (row->shareCount == 0)
    return trf(Text::cache_cell_unshared, static_cast<int>(row->size), cache_ways(*row).c_str(), row->line);
  return trf(Text::cache_cell, static_cast<int>(row->size), static_cast<int>(cache_instances(pkg, *row)),
             cache_ways(*row).c_str(), row->line);
}

// Each kind's cache of the row's level and type, joined by " + "; a package of one kind shows its own.
std::string cache_cell(const CPU_PKG& pkg, uint8_t level, uint8_t type, uint8_t or_type) {
  std::string cell;
  for (const KIND_CACHE& k : kind_caches(pkg, level, type, or_type)) {
    if (!cell.empty()) cell += " + ";
    cell += cache_text(*k.capture, k.row);
  }
  return cell;
}

// A package of several kinds counts its cores and threads by kind ("6P+8E").
std::string count_cell(const CPU_PKG& pkg, bool cores) {
  if (!pkg.kinds.empty()) return kind_counts(pkg, cores);
  return strf("%i", static_cast<int>(cores ? pkg.coreMax : pkg.threadMax));
}

std::string brand_cell(const CPU_PKG& pkg) {
  const std::string brand = pkg.brand();
  const std::size_t first = brand.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : brand.substr(first);
}

// Rows 7 and 8 read leaf 1; a processor whose highest basic leaf is 0 has none, and they stay empty.
std::string signature_cell(const CPU_PKG& pkg) {
  const std::optional<REG32> leaf1 = recorded_answer(pkg, 1);
  if (!leaf1) return {};
  const SIGNATURE sig = signature(leaf1->eax);
  return strf("\t\tFamily %x,Model %x,Stepping %x\n", sig.family, sig.model, sig.stepping);
}

std::string display_signature_cell(const CPU_PKG& pkg) {
  const std::optional<REG32> leaf1 = recorded_answer(pkg, 1);
  if (!leaf1) return {};
  const SIGNATURE sig = signature(leaf1->eax);
  return strf("\t\tExt Family %.2x,Ext Model %.2x\n", sig.display_family, sig.display_model);
}

// "Raptor Lake-S / Raptor Cove + Gracemont / x86-64-v3": the codename, each kind's microarchitecture
// (a name that two kinds share said once), the x86-64 level and, where known, the microcode revision;
// a name the table lacks as unknown.
std::string identity_cell(const CPU_PKG& pkg) {
  std::string cores;
  std::vector<std::string> seen;
  const PACKAGE_FACTS facts = package_facts(pkg);
  for (const KIND_FACTS& k : facts.kinds) {
    const std::string core = k.microarchitecture.value_or(tr(Text::unknown));
    if (std::find(seen.begin(), seen.end(), core) != seen.end()) continue;
    if (!seen.empty()) cores += " + ";
    cores += core;
    seen.push_back(core);
  }
  std::string cell = facts.codename.value_or(tr(Text::unknown)) + " / " + cores + " / " + x86_64_level_text(pkg, shown_language());
  // Only a live run knows the microcode: a replayed dump's row stays as it was.
  if (pkg.microcode) cell += trf(Text::identity_microcode, *pkg.microcode);
  return cell;
}

std::vector<std::string> package_cells(const CPU_PKG& pkg) {
  return {
      brand_cell(pkg),
      count_cell(pkg, true),
      count_cell(pkg, false),
      cache_cell(pkg, 1, kInstructionCache, kTraceCache),
      cache_cell(pkg, 1, kDataCache, kDataCache),
      cache_cell(pkg, 2, kUnifiedCache, kUnifiedCache),
      cache_cell(pkg, 3, kUnifiedCache, kUnifiedCache),
      signature_cell(pkg),
      display_signature_cell(pkg),
      // The summary's words, then the headline features they predate; the summary file keeps the words alone.
      print_features(pkg) + headline_features(pkg),
      identity_cell(pkg),
  };
}

}  // namespace

SummaryList summary_list(const CPU_SYS& sys) {
  SummaryList list;
  list.columns.push_back({tr(Text::label_name), 104});
  for (const RowLabel& label : kRowLabels) list.labels.emplace_back(label.same != nullptr ? label.same : tr(label.text));
  const auto packages = sys.packages();
  bool virtual_machine = false;
  for (std::size_t p = 0; p < packages.size(); ++p) {
    list.columns.push_back({trf(Text::socket, static_cast<int>(p)), 144});
    list.cells.push_back(package_cells(*packages[p]));
    virtual_machine = virtual_machine || hypervisor_signature(*packages[p]).has_value();
  }
  if (virtual_machine) {
    // The cell names the hypervisor by its signature, and the product beside it where the signature is
    // known ("KVMKVMKVM (KVM)"); one that gives no signature is still a hypervisor.
    list.labels.emplace_back(tr(kVirtualLabel));
    for (std::size_t p = 0; p < packages.size(); ++p) {
      const std::optional<std::string> signature = hypervisor_signature(*packages[p]);
      std::string cell = !signature ? std::string() : signature->empty() ? std::string(tr(Text::unknown)) : *signature;
      if (const std::optional<std::string> product = signature ? hypervisor_product(*signature) : std::nullopt)
        cell += " (" + *product + ")";
      list.cells[p].push_back(std::move(cell));
    }
  }
  return list;
}
