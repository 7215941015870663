// The baseline fold. Which bits are feature bits comes from the feature table alone; the fields below
// that hold counts, limits and sizes are read as the Intel SDM vol. 2A (CPUID) and the AMD APM vol. 3
// (appendix E) describe them.
#include "report/baseline.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/catalogue.h"
#include "base/text_format.h"
#include "capture/cpu_sys.h"
#include "capture/recorded_rows.h"
#include "capture/vendor_rules.h"
#include "decode/feature_table.h"
#include "decode/identity_table.h"

namespace {


using Key = std::pair<uint32_t, uint32_t>;

// Leaves that describe the caches, the TLBs or the topology of the machine recorded: a baseline of
// one processor of one core has none of them.
constexpr uint32_t kLeftOut[] = {0x2, 0x4, 0xB, 0x18, 0x1A, 0x1F, 0x80000005u, 0x80000006u,
                                 0x80000019u, 0x8000001Du, 0x8000001Eu, 0x80000026u};

// Fields that hold a count or a limit rather than feature bits: the baseline takes the smallest.
struct SMALLEST_FIELD {
  uint32_t leaf, sub;
  uint8_t reg, high, low;
};
constexpr SMALLEST_FIELD kSmallest[] = {
    {0x0, 0, EAX, 31, 0},           // highest basic leaf
    {0x7, 0, EAX, 31, 0},           // highest sub-leaf of leaf 7
    {0x1D, 0, EAX, 31, 0},          // highest tile palette
    {0x40000000u, 0, EAX, 31, 0},   // highest hypervisor leaf
    {0x80000000u, 0, EAX, 31, 0},   // highest extended leaf
    {0x1, 0, EBX, 15, 8},           // CLFLUSH line size, in 8-byte units
    {0x24, 0, EBX, 7, 0},           // AVX10 version
    {0x80000008u, 0, EAX, 7, 0},    // physical address bits
    {0x80000008u, 0, EAX, 15, 8},   // linear address bits
    {0x80000008u, 0, EAX, 23, 16},  // guest physical address bits (0: as many as the physical)
};
constexpr std::size_t kHighestBasic = 0, kHighestLeaf7 = 1, kHighestPalette = 2, kHighestHypervisor = 3,
                      kHighestExtended = 4;

// Registers whose values beside their feature bits the baseline keeps where every input holds the
// same: the monitor line sizes, the TSC and frequency leaves, the tile shapes, the hypervisor's
// signature and interface, and AMD's copy of the vendor.
struct AGREED_REGISTER {
  uint32_t leaf, sub;
  uint8_t reg;
};
constexpr AGREED_REGISTER kAgreed[] = {
    {0x5, 0, EAX},         {0x5, 0, EBX},         {0x15, 0, EAX},        {0x15, 0, EBX},
    {0x15, 0, ECX},        {0x16, 0, EAX},        {0x16, 0, EBX},        {0x16, 0, ECX},
    {0x1D, 1, EAX},        {0x1D, 1, EBX},        {0x1D, 1, ECX},        {0x1E, 0, EBX},
    {0x40000000u, 0, EBX}, {0x40000000u, 0, ECX}, {0x40000000u, 0, EDX}, {0x40000001u, 0, EAX},
    {0x80000000u, 0, EBX}, {0x80000000u, 0, ECX}, {0x80000000u, 0, EDX},
};

// A recording is untrusted: the fold keeps only rows a baseline can hold, the first 100h leaves of each
// range and their first 64 sub-leaves (more than any leaf enumerates), so that no set of recordings
// makes it grow past that.
constexpr uint32_t kRangeLeaves = 0x100, kSubLeaves = 64;
constexpr uint32_t kRanges[] = {0x0, 0x40000000u, 0x80000000u};

bool kept(uint32_t leaf, uint32_t sub) {
  return sub < kSubLeaves &&
         std::any_of(std::begin(kRanges), std::end(kRanges), [&](uint32_t first) { return leaf - first < kRangeLeaves; });
}

// The legacy area and the header of every XSAVE area, before the first extended component.
constexpr uint32_t kXsaveLegacyAndHeader = 576;


constexpr uint32_t field_mask(unsigned high, unsigned low) {
  return (high - low >= 31 ? ~0u : ((1u << (high - low + 1)) - 1u)) << low;
}

// The registers of (leaf, sub) on one processor; zeros where it recorded none, as it would answer.
REG32 answer(std::span<const LEAF_ROW> rows, uint32_t leaf, uint32_t sub) {
  const auto at = std::lower_bound(rows.begin(), rows.end(), Key{leaf, sub}, [](const LEAF_ROW& row, Key key) {
    return Key{row.leaf, row.sub} < key;
  });
  return at != rows.end() && at->leaf == leaf && at->sub == sub ? at->r : REG32{};
}

// One vendor by the vendor table's row; names that no row holds only when they are the same name.
bool same_vendor(const REG32& a, const REG32& b) {
  const VENDOR_RULES& ra = vendor_rules(a);
  if (&ra != &vendor_rules(b)) return false;
  return ra.id != nullptr || (a.ebx == b.ebx && a.ecx == b.ecx && a.edx == b.edx);
}

bool left_out(uint32_t leaf) { return std::find(std::begin(kLeftOut), std::end(kLeftOut), leaf) != std::end(kLeftOut); }

bool agreed(uint32_t leaf, uint32_t sub, unsigned reg) {
  return std::any_of(std::begin(kAgreed), std::end(kAgreed),
                     [&](const AGREED_REGISTER& a) { return a.leaf == leaf && a.sub == sub && a.reg == reg; });
}

// The bits of a register that the feature table defines for these vendors.
uint32_t defined_bits(uint16_t vendors, uint32_t leaf, uint32_t sub, unsigned reg) {
  const REGISTER_ROWS rows = register_rows(vendors, leaf, sub, reg);
  uint32_t mask = 0;
  for (unsigned b = 0; b < 32; ++b)
    if (rows.bit[b] != nullptr) mask |= 1u << b;
  return mask;
}

// How many bits of the feature table a processor sets in the rows a baseline keeps, by its own vendor.
uint32_t feature_count(std::span<const LEAF_ROW> rows) {
  CPU_PKG probe;
  probe.set_table(CPU_PKG::Table::basic, {answer(rows, 0, 0)});
  const uint16_t vendors = feature_vendors(probe);
  uint32_t count = 0;
  for (const LEAF_ROW& row : rows) {
    if (!kept(row.leaf, row.sub) || left_out(row.leaf)) continue;
    for (unsigned reg = 0; reg < 4; ++reg)
      if (register_of(row.r, reg) != 0)
        count += static_cast<uint32_t>(std::popcount(register_of(row.r, reg) & defined_bits(vendors, row.leaf, row.sub, reg)));
  }
  return count;
}

}  // namespace

std::string vendor_text(const REG32& leaf0) {
  std::string text;
  for (const char c : register_bytes(leaf0.ebx, leaf0.edx, leaf0.ecx)) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return text;
}

std::string baseline_brand(uint64_t count) {
  return strf("%s%llu machines", kBaselineBrandStem, static_cast<unsigned long long>(count));
}

void BaselineFold::begin_input(uint64_t number, const std::string& name) {
  current_ = First{};
  current_.number = number;
  current_.name = name;
  ++inputs_;
}

bool BaselineFold::First::before(const First& other) const {
  return number != other.number ? number < other.number : name < other.name;
}

bool BaselineFold::First::closer(const First& other) const {
  return features != other.features ? features < other.features : before(other);
}

void BaselineFold::check_vendor(const First& a, const First& b) const {
  if (same_vendor(a.leaf0, b.leaf0)) return;
  const First& earlier = a.before(b) ? a : b;
  const First& later = a.before(b) ? b : a;
  throw BaselineError(trf(Text::baseline_vendors_differ, earlier.name.c_str(),
                          vendor_text(earlier.leaf0).c_str(), later.name.c_str(), vendor_text(later.leaf0).c_str()));
}

void BaselineFold::note_component(uint32_t index, uint32_t size, uint32_t offset, const std::string& name) {
  Component& c = components_[index];
  if (!c.seen) {
    c.seen = true;
    c.size = size;
    c.offset = offset;
    c.name = name;
  } else if (c.conflict.empty() && (c.size != size || c.offset != offset)) {
    c.conflict = trf(Text::baseline_component_differs,
                     index, c.name.c_str(), c.size, c.offset, name.c_str(), size, offset);
  }
}

void BaselineFold::note_missing(uint32_t index, uint64_t number, const std::string& name) {
  Component& c = components_[index];
  if (number < c.missing_number || (number == c.missing_number && name < c.missing)) {
    c.missing_number = number;
    c.missing = name;
  }
}

void BaselineFold::add_system(const CPU_SYS& sys) {
  for (const auto& pkg : sys.packages()) {
    add_processor(recorded_rows(*pkg));
    for (const CPU_PKG* kind : pkg->kinds) add_processor(recorded_rows(*kind));
  }
}

void BaselineFold::add_processor(std::span<const LEAF_ROW> rows) {
  const REG32 leaf0 = answer(rows, 0, 0);
  if (!current_.started) {  // the input's first processor stands for it
    current_.started = true;
    current_.leaf0 = leaf0;
    current_.leaf1 = answer(rows, 1, 0);
    current_.ext1 = answer(rows, 0x80000001u, 0);
    current_.features = feature_count(rows);
  }
  First probe = current_;
  probe.leaf0 = leaf0;
  if (any_processor_) check_vendor(first_, probe);
  if (!any_processor_ || current_.before(first_)) first_ = current_;
  if (!any_processor_ || current_.closer(closest_)) closest_ = current_;

  fold_rows(rows);
  if (smallest_.empty()) smallest_.assign(std::size(kSmallest), UINT32_MAX);
  for (std::size_t i = 0; i < std::size(kSmallest); ++i) {
    const SMALLEST_FIELD& f = kSmallest[i];
    smallest_[i] = std::min(smallest_[i], bits(register_of(answer(rows, f.leaf, f.sub), f.reg), f.high, f.low));
  }
  // Every state component the processor supports, user (XCR0) and supervisor (IA32_XSS) alike.
  const uint32_t states = answer(rows, 0xD, 0).eax | answer(rows, 0xD, 1).ecx;
  for (uint32_t i = 2; i < components_.size(); ++i)
    if (bit(states, i)) {
      // A component stated without its row is not recorded (a replay answers zeros for it, and no
      // component the processor supports has no size): it tells neither a size nor a place.
      if (const REG32 c = answer(rows, 0xD, i); c.eax != 0) note_component(i, c.eax, c.ebx, current_.name);
      else note_missing(i, current_.number, current_.name);
    }
  any_processor_ = true;
}

void BaselineFold::fold_rows(std::span<const LEAF_ROW> rows) {
  if (!any_processor_) {
    for (const LEAF_ROW& row : rows)
      if (kept(row.leaf, row.sub)) rows_.emplace_hint(rows_.end(), Key{row.leaf, row.sub}, Both{row.r, row.r});
    return;
  }
  // Both sorted: a row the fold has and the processor lacks is ANDed with the zeros it answers, and a
  // row the processor adds is new to the OR alone.
  auto at = rows_.begin();
  std::size_t j = 0;
  while (at != rows_.end() || j < rows.size()) {
    if (j < rows.size() && !kept(rows[j].leaf, rows[j].sub)) {
      ++j;
      continue;
    }
    const bool fold_first = j == rows.size() || (at != rows_.end() && at->first < Key{rows[j].leaf, rows[j].sub});
    if (fold_first) {
      at->second.all = REG32{};
      ++at;
    } else if (at == rows_.end() || Key{rows[j].leaf, rows[j].sub} < at->first) {
      rows_.emplace_hint(at, Key{rows[j].leaf, rows[j].sub}, Both{REG32{}, rows[j].r});
      ++j;
    } else {
      for (unsigned reg = 0; reg < 4; ++reg) {
        register_of(at->second.all, reg) &= register_of(rows[j].r, reg);
        register_of(at->second.any, reg) |= register_of(rows[j].r, reg);
      }
      ++at;
      ++j;
    }
  }
}

void BaselineFold::merge(const BaselineFold& other) {
  if (!other.any_processor_) {
    inputs_ += other.inputs_;
    return;
  }
  if (!any_processor_) {
    const uint64_t inputs = inputs_;
    *this = other;
    inputs_ += inputs;
    return;
  }
  check_vendor(first_, other.first_);
  if (other.first_.before(first_)) first_ = other.first_;
  if (other.closest_.closer(closest_)) closest_ = other.closest_;
  // As fold_rows, with a fold of many processors on the other side.
  for (auto at = rows_.begin(); at != rows_.end(); ++at)
    if (other.rows_.find(at->first) == other.rows_.end()) at->second.all = REG32{};
  for (const auto& [key, both] : other.rows_) {
    const auto [at, added] = rows_.emplace(key, Both{REG32{}, both.any});
    if (added) continue;
    for (unsigned reg = 0; reg < 4; ++reg) {
      register_of(at->second.all, reg) &= register_of(both.all, reg);
      register_of(at->second.any, reg) |= register_of(both.any, reg);
    }
  }
  for (std::size_t i = 0; i < smallest_.size(); ++i) smallest_[i] = std::min(smallest_[i], other.smallest_[i]);
  for (uint32_t i = 0; i < components_.size(); ++i) {
    const Component& theirs = other.components_[i];
    if (theirs.seen) note_component(i, theirs.size, theirs.offset, theirs.name);
    if (!theirs.missing.empty()) note_missing(i, theirs.missing_number, theirs.missing);
    if (components_[i].conflict.empty()) components_[i].conflict = theirs.conflict;
  }
  inputs_ += other.inputs_;
}

uint32_t BaselineFold::kept_states() const {
  const auto at = rows_.find(Key{0xD, 0}), sub1 = rows_.find(Key{0xD, 1});
  const uint32_t states = (at != rows_.end() ? at->second.all.eax : 0) | (sub1 != rows_.end() ? sub1->second.all.ecx : 0);
  return smallest_.empty() || smallest_[kHighestBasic] < 0xD ? 0 : states;
}

std::vector<BaselineFold::Unrecorded> BaselineFold::unrecorded() const {
  std::vector<Unrecorded> out;
  const uint32_t states = kept_states();
  for (uint32_t i = 2; i < components_.size(); ++i)
    if (bit(states, i) && !components_[i].missing.empty()) out.push_back({i, components_[i].missing, !components_[i].seen});
  return out;
}

std::vector<LEAF_ROW> BaselineFold::result() const {
  if (!any_processor_) return {};
  const uint32_t highest_basic = smallest_[kHighestBasic];
  const uint32_t highest_extended = smallest_[kHighestExtended];
  const auto all_of = [&](uint32_t leaf, uint32_t sub) {
    const auto at = rows_.find(Key{leaf, sub});
    return at == rows_.end() ? Both{} : at->second;
  };
  // The hypervisor's leaves stay when every input runs under one hypervisor of one signature.
  const Both signature = all_of(0x40000000u, 0);
  const bool hypervisor = bit(all_of(1, 0).all.ecx, 31) && smallest_[kHighestHypervisor] >= 0x40000000u &&
                          signature.all == signature.any;
  const uint32_t highest_hypervisor = hypervisor ? smallest_[kHighestHypervisor] : 0;

  // The vendors whose rows define the feature bits: the first input's, and its hypervisor's.
  CPU_PKG probe;
  probe.set_table(CPU_PKG::Table::basic, {first_.leaf0});
  if (hypervisor) probe.set_leaf_rows({{0x40000000u, 0, signature.all}});
  const uint16_t vendors = feature_vendors(probe);

  const auto in_range = [&](uint32_t leaf) {
    if (leaf < 0x40000000u) return leaf <= highest_basic;
    if (leaf < 0x80000000u) return hypervisor && leaf <= highest_hypervisor;
    return highest_extended >= 0x80000000u && leaf <= highest_extended;
  };
  std::map<Key, REG32> out;
  for (const auto& [key, both] : rows_) {
    const auto [leaf, sub] = key;
    if (!in_range(leaf) || left_out(leaf) || (leaf == 7 && sub > smallest_[kHighestLeaf7]) ||
        (leaf == 0x1D && sub > smallest_[kHighestPalette]) || (leaf == 0xD && sub >= 2))
      continue;
    REG32 r{};
    for (unsigned reg = 0; reg < 4; ++reg) {
      const uint32_t flags = defined_bits(vendors, leaf, sub, reg);
      const uint32_t all = register_of(both.all, reg), any = register_of(both.any, reg);
      uint32_t value = all & flags;
      if (agreed(leaf, sub, reg) && (all & ~flags) == (any & ~flags)) value |= all & ~flags;
      register_of(r, reg) = value;
    }
    if (!(r == REG32{}) || sub == 0) out[key] = r;
  }
  // Every leaf of the ranges has its row, zeros where nothing survived.
  for (const uint32_t first : kRanges)
    for (uint32_t leaf = first; leaf - first < kRangeLeaves && in_range(leaf); ++leaf) out.try_emplace(Key{leaf, 0});

  for (std::size_t i = 0; i < std::size(kSmallest); ++i) {
    const SMALLEST_FIELD& f = kSmallest[i];
    const auto at = out.find(Key{f.leaf, f.sub});
    if (at == out.end()) continue;
    uint32_t& reg = register_of(at->second, f.reg);
    const uint32_t mask = field_mask(f.high, f.low);
    reg = (reg & ~mask) | ((smallest_[i] << f.low) & mask);
  }
  REG32& leaf0 = out[Key{0, 0}];
  leaf0.ebx = first_.leaf0.ebx, leaf0.ecx = first_.leaf0.ecx, leaf0.edx = first_.leaf0.edx;
  if (const auto at = out.find(Key{1, 0}); at != out.end()) {
    at->second.eax = closest_.leaf1.eax;
    at->second.ebx = (at->second.ebx & field_mask(15, 8)) | (1u << 16);  // one logical processor, APIC id 0
  }
  if (const auto at = out.find(Key{0x80000001u, 0}); at != out.end()) at->second.eax = closest_.ext1.eax;
  if (highest_extended >= 0x80000004u) {
    char brand[48] = {};
    const std::string text = baseline_brand(inputs_);
    std::memcpy(brand, text.data(), std::min(text.size(), sizeof brand - 1));
    for (uint32_t i = 0; i < 3; ++i) std::memcpy(&out[Key{0x80000002u + i, 0}], brand + 16 * i, 16);
  }

  // XSAVE: the components of the state kept, whose sizes and offsets every input must give alike, and
  // the area sizes computed again for that state.
  if (highest_basic >= 0xD) {
    REG32& d0 = out[Key{0xD, 0}];
    const auto sub1 = out.find(Key{0xD, 1});
    // A component no input recorded the row of has no size to give: the baseline goes without it.
    uint32_t unknown = 0;
    for (uint32_t i = 2; i < components_.size(); ++i)
      if (!components_[i].seen) unknown |= 1u << i;
    d0.eax &= ~unknown;
    if (sub1 != out.end()) sub1->second.ecx &= ~unknown;
    const uint32_t user = d0.eax;
    const uint32_t supervisor = sub1 != out.end() ? sub1->second.ecx : 0;
    uint32_t standard = kXsaveLegacyAndHeader, compacted = kXsaveLegacyAndHeader;
    for (uint32_t i = 2; i < components_.size(); ++i) {
      if (!bit(user | supervisor, i)) continue;
      const Component& c = components_[i];
      if (!c.conflict.empty()) throw BaselineError(c.conflict);
      REG32& row = out[Key{0xD, i}];
      row.eax = c.size;
      row.ebx = c.offset;
      row.ecx = all_of(0xD, i).all.ecx & defined_bits(vendors, 0xD, i, ECX);
      if (bit(user, i)) standard = std::max(standard, c.offset + c.size);
      if (bit(row.ecx, 1)) compacted = (compacted + 63) / 64 * 64;  // aligned to 64 bytes when compacted
      compacted += c.size;
    }
    d0.ebx = d0.ecx = user != 0 ? standard : 0;
    if (sub1 != out.end()) sub1->second.ebx = (user | supervisor) != 0 ? compacted : 0;
  }

  std::vector<LEAF_ROW> rows;
  rows.reserve(out.size());
  for (const auto& [key, r] : out) rows.push_back({key.first, key.second, r});
  return rows;
}
