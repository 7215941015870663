// The views of a package's kinds: what each kind is called and which threads and caches it has.
#include "decode/package_kinds.h"

#include <algorithm>

#include "base/text_format.h"
#include "capture/cache_table.h"

// Turns a package's per-kind records into the names, labels, thread lists and caches that readers
// show. An empty pkg.kinds means a package of one kind, and the package's own record then stands
// in for the kind. kind_counts formats what kinds_of gathers, while kind_caches walks the kinds
// itself and uses same_instance to drop repeats.
std::string kind_name(const CORE_KIND& kind) {
  std::string name;
  switch (kind.cls) {
    case KIND_CLASS::performance: name = "performance"; break;
    case KIND_CLASS::efficiency: name = "efficiency"; break;
    case KIND_CLASS::lp_efficiency: name = "lp_efficiency"; break;
    case KIND_CLASS::other: name = strf("kind_%.2x", kind.number); break;
  }
  if (kind.variant > 0) appendf(name, "_%u", kind.variant + 1);
  return name;
}

std::string kind_label(const CORE_KIND& kind) {
  std::string label;
  switch (kind.cls) {
    case KIND_CLASS::performance: label = "P"; break;
    case KIND_CLASS::efficiency: label = "E"; break;
    case KIND_CLASS::lp_efficiency: label = "LP"; break;
    case KIND_CLASS::other: label = strf("K%.2X", kind.number); break;
  }
  // The variant counts from 0 and the first shape gets no suffix, so variant 1 of the efficiency
  // kind is labelled "E2".
  if (kind.variant > 0) appendf(label, "%u", kind.variant + 1);
  return label;
}

std::vector<PACKAGE_KIND> kinds_of(const CPU_PKG& pkg) {
  // Without a threadvec the package-local index itself serves as the processor number.
  auto processor = [&](uint32_t t) { return pkg.threadvec ? static_cast<uint32_t>(pkg.threadvec[t]) : t; };
  if (pkg.kinds.empty()) {
    // Name and label stay empty here; kind_counts relies on the empty name to recognise a package
    // of one kind.
    PACKAGE_KIND whole;
    for (uint32_t t = 0; t < pkg.threadMax; ++t) {
      whole.processors.push_back(processor(t));
      whole.threads.push_back(t);
    }
    whole.cores = pkg.coreMax;
    whole.capture = &pkg;
    return {whole};
  }
  std::vector<PACKAGE_KIND> out(pkg.kinds.size());
  for (std::size_t j = 0; j < out.size(); ++j) {
    out[j].name = kind_name(pkg.kinds[j]->kind);
    out[j].label = kind_label(pkg.kinds[j]->kind);
    out[j].cores = pkg.kinds[j]->coreMax;
    out[j].capture = pkg.kinds[j];
  }
  // Threads beyond the end of kindvec are left out of every kind. Each kindvec value indexes `out`
  // directly, so it must be below pkg.kinds.size().
  for (uint32_t t = 0; t < pkg.threadMax && t < pkg.kindvec.size(); ++t) {
    out[pkg.kindvec[t]].processors.push_back(processor(t));
    out[pkg.kindvec[t]].threads.push_back(t);
  }
  return out;
}

std::string kind_counts(const CPU_PKG& pkg, bool cores) {
  std::string text;
  for (const PACKAGE_KIND& k : kinds_of(pkg)) {
    if (k.name.empty()) return {};
    if (!text.empty()) text += "+";
    appendf(text, "%u%s", cores ? k.cores : static_cast<uint32_t>(k.threads.size()), k.label.c_str());
  }
  return text;
}

namespace {

// Two kinds' rows describe one cache when they agree in shape and some thread of each lies in the
// same instance: their ids agree above the bits that tell sharers apart.
bool same_instance(const CPU_PKG& a, const CACHE_INFO& ra, const CPU_PKG& b, const CACHE_INFO& rb) {
  if (ra.size != rb.size || ra.way != rb.way || ra.line != rb.line || ra.idMask != rb.idMask) return false;
  // Without ids sharing cannot be shown, so the two rows count as separate caches and both are
  // listed.
  if (ra.idvec == nullptr || rb.idvec == nullptr) return false;
  for (uint32_t i = 0; i < a.threadMax; ++i)
    for (uint32_t j = 0; j < b.threadMax; ++j)
      if (cache_instance_of(ra, i) == cache_instance_of(rb, j)) return true;
  return false;
}

}  // namespace

std::vector<KIND_CACHE> kind_caches(const CPU_PKG& pkg, uint8_t level, uint8_t type, uint8_t or_type) {
  std::vector<KIND_CACHE> out;
  if (pkg.kinds.empty()) {
    if (const CACHE_INFO* row = first_cache(pkg, level, type, or_type)) out.push_back({&pkg, row});
    return out;
  }
  for (const CPU_PKG* kind : pkg.kinds) {
    const CACHE_INFO* row = first_cache(*kind, level, type, or_type);
    if (row == nullptr) continue;
    // The earlier kind's entry is the one kept, so a shared cache is paired with the first kind's
    // record and not with the whole package.
    const bool shown = std::any_of(out.begin(), out.end(), [&](const KIND_CACHE& earlier) {
      return same_instance(*earlier.capture, *earlier.row, *kind, *row);
    });
    if (!shown) out.push_back({kind, row});
  }
  return out;
}
