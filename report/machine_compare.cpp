// The comparison of two machines, and its report and JSON.
#include "report/machine_compare.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <nlohmann/json.hpp>

#include "base/catalogue.h"
#include "base/text_format.h"
#include "capture/recorded_rows.h"
#include "decode/feature_table.h"
#include "decode/hypervisor.h"
#include "decode/identity_table.h"
#include "decode/package_facts.h"
#include "decode/package_kinds.h"
#include "decode/value_fields.h"
#include "decode/x86_64_level.h"
#include "report/baseline.h"
#include "report/json_output.h"

namespace {

using Key = std::pair<uint32_t, uint32_t>;
using Rows = std::map<Key, REG32>;

Rows rows_of(const CPU_PKG& pkg) {
  Rows rows;
  for (const LEAF_ROW& row : recorded_rows(pkg)) rows.emplace(Key{row.leaf, row.sub}, row.r);
  return rows;
}

// Every (leaf, sub-leaf) either machine recorded, in order.
std::vector<Key> keys_of(const Rows& a, const Rows& b) {
  std::vector<Key> keys;
  for (const auto& [key, r] : a) keys.push_back(key);
  for (const auto& [key, r] : b) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

REG32 answer(const Rows& rows, Key key) {
  const auto at = rows.find(key);
  return at == rows.end() ? REG32{} : at->second;
}

// The lines of `a` that `b` lacks, each as often as it stands in `a` beyond its count in `b`.
std::vector<std::string> lacking(std::vector<std::string> a, std::vector<std::string> b) {
  std::vector<std::string> out;
  for (const std::string& line : a) {
    const auto at = std::find(b.begin(), b.end(), line);
    if (at != b.end()) b.erase(at);
    else out.push_back(line);
  }
  return out;
}

using Json = nlohmann::ordered_json;

// One property of one machine: the report's words and the JSON's value.
struct SIDES {
  std::string text;
  Json json;
};

// Whether a property differs is judged by its Japanese words, so that the same properties differ in
// every language (and the JSON with them); the report tells it in the run's shown language.
void add_value(std::vector<COMPARED_VALUE>& into, const std::string& what, const std::string& key, const SIDES& ja_a,
               const SIDES& ja_b, const std::string& shown_a, const std::string& shown_b) {
  if (ja_a.text != ja_b.text) into.push_back({what, shown_a, shown_b, key, ja_a.json.dump(), ja_b.json.dump()});
}

// A property whose words are the same in every language.
void compare_value(std::vector<COMPARED_VALUE>& into, Text what, const std::string& key, const SIDES& a, const SIDES& b) {
  add_value(into, tr(what), key, a, b, a.text, b.text);
}

// A property of a package told in a language: side(pkg, lang).
template <class Side>
void compare_value(std::vector<COMPARED_VALUE>& into, Text what, const std::string& key, const Side& side,
                   const CPU_PKG& a, const CPU_PKG& b) {
  const SIDES ja_a = side(a, Lang::ja), ja_b = side(b, Lang::ja);
  if (ja_a.text == ja_b.text) return;
  const Lang shown = shown_language();
  add_value(into, tr(what), key, ja_a, ja_b, side(a, shown).text, side(b, shown).text);
}

// A name, or null where it is unknown or there is none.
Json name_or_null(const std::optional<std::string>& name) { return name ? Json(*name) : Json(nullptr); }

std::string count_text(std::size_t n) { return std::to_string(n); }

std::optional<std::string> trimmed_brand(const CPU_PKG& pkg) {
  std::string text = pkg.brand();
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

std::string cores_text(const PACKAGE_FACTS& facts, Lang lang) {
  std::vector<std::string> names;
  for (const KIND_FACTS& kind : facts.kinds) names.push_back(kind.microarchitecture.value_or(tr_in(Text::unknown, lang)));
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " / ") + name;
  return text;
}

void compare_identity(const CPU_PKG& a, const CPU_PKG& b, std::vector<COMPARED_VALUE>& into) {
  const auto vendor = [](const CPU_PKG& pkg, Lang lang) {
    const std::optional<REG32> leaf0 = recorded_answer(pkg, 0);
    return leaf0 ? SIDES{vendor_text(*leaf0), vendor_text(*leaf0)} : SIDES{tr_in(Text::none, lang), nullptr};
  };
  // The JSON's brand is the processor's bytes as the recording's JSON gives them, without the blanks
  // around them.
  const auto brand = [](const CPU_PKG& pkg, Lang lang) {
    const std::optional<std::string> text = trimmed_brand(pkg);
    if (!text) return SIDES{tr_in(Text::none, lang), nullptr};
    std::string bytes = latin1_text(pkg.name, sizeof pkg.name);
    bytes.erase(0, std::min(bytes.find_first_not_of(' '), bytes.size()));
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    return SIDES{*text, bytes};
  };
  const auto sig = [](const CPU_PKG& pkg, Lang lang) {
    const std::optional<REG32> leaf1 = recorded_answer(pkg, 1);
    if (!leaf1) return SIDES{tr_in(Text::none, lang), nullptr};
    const SIGNATURE s = signature(leaf1->eax);
    return SIDES{strf("%Xh/%Xh/%Xh", s.display_family, s.display_model, s.stepping),
                 Json{{"family", s.display_family}, {"model", s.display_model}, {"stepping", s.stepping}}};
  };
  // The identity of each side, looked up once for every value that names it.
  const PACKAGE_FACTS facts_a = package_facts(a), facts_b = package_facts(b);
  const auto facts_of = [&](const CPU_PKG& pkg) -> const PACKAGE_FACTS& { return &pkg == &a ? facts_a : facts_b; };
  const auto code = [&](const CPU_PKG& pkg, Lang lang) {
    const std::optional<std::string>& name = facts_of(pkg).codename;
    return SIDES{name.value_or(tr_in(Text::unknown, lang)), name_or_null(name)};
  };
  const auto cores = [&](const CPU_PKG& pkg, Lang lang) {
    Json names = Json::array();
    for (const KIND_FACTS& kind : facts_of(pkg).kinds) names.push_back(name_or_null(kind.microarchitecture));
    return SIDES{cores_text(facts_of(pkg), lang), names};
  };
  const auto hypervisor = [](const CPU_PKG& pkg, Lang lang) {
    const std::optional<std::string> name = hypervisor_signature(pkg);
    return SIDES{name.value_or(tr_in(Text::none, lang)), name ? Json(*name) : Json(nullptr)};
  };
  const auto level = [](const CPU_PKG& pkg, Lang lang) {
    const std::optional<int> n = x86_64_level(pkg);
    return SIDES{x86_64_level_text(pkg, lang), n ? Json(*n) : Json(nullptr)};
  };
  compare_value(into, Text::compare_vendor, "vendor", vendor, a, b);
  compare_value(into, Text::compare_brand, "brand", brand, a, b);
  compare_value(into, Text::compare_signature, "signature", sig, a, b);
  compare_value(into, Text::compare_codename, "codename", code, a, b);
  compare_value(into, Text::compare_microarchitecture, "microarchitecture", cores, a, b);
  compare_value(into, Text::compare_hypervisor, "hypervisor", hypervisor, a, b);
  compare_value(into, Text::compare_x86_64_level, "x86_64_level", level, a, b);
  // Known on live runs only: a difference is named where both sides know it.
  if (a.microcode && b.microcode) {
    const std::string ta = strf("0x%08x", *a.microcode), tb = strf("0x%08x", *b.microcode);
    compare_value(into, Text::compare_microcode, "microcode", SIDES{ta, ta}, SIDES{tb, tb});
  }
  if (a.xcr0 && b.xcr0) {
    const std::string ta = strf("0x%016llx", static_cast<unsigned long long>(*a.xcr0));
    const std::string tb = strf("0x%016llx", static_cast<unsigned long long>(*b.xcr0));
    compare_value(into, Text::compare_xcr0, "xcr0", SIDES{ta, ta}, SIDES{tb, tb});
  }
}

void compare_topology(const CPU_SYS& a, const CPU_SYS& b, std::vector<COMPARED_VALUE>& into) {
  const CPU_PKG& pa = *a.packages()[0];
  const CPU_PKG& pb = *b.packages()[0];
  const auto count = [](const CPU_PKG& pkg, bool cores) {
    return pkg.kinds.empty() ? strf("%u", cores ? pkg.coreMax : pkg.threadMax) : kind_counts(pkg, cores);
  };
  const auto kinds = [](const CPU_PKG& pkg) {
    std::string text;
    for (const PACKAGE_KIND& kind : kinds_of(pkg)) text += (text.empty() ? "" : " ") + kind.name;
    return text.empty() ? std::string("1") : text;
  };
  const auto number = [](std::size_t n) { return SIDES{count_text(n), n}; };
  // A package of several kinds counts "6P+8E": the JSON gives each kind's count.
  const auto per_kind = [&](const CPU_PKG& pkg, bool cores) {
    if (pkg.kinds.empty()) return number(cores ? pkg.coreMax : pkg.threadMax);
    Json counts = Json::object();
    for (const PACKAGE_KIND& kind : kinds_of(pkg)) counts[kind.name] = cores ? kind.cores : kind.threads.size();
    return SIDES{count(pkg, cores), counts};
  };
  const auto kind_names = [&](const CPU_PKG& pkg) {
    Json names = Json::array();
    for (const PACKAGE_KIND& kind : kinds_of(pkg))
      if (!kind.name.empty()) names.push_back(kind.name);
    return SIDES{kinds(pkg), names};
  };
  compare_value(into, Text::compare_packages, "packages", number(a.packages().size()), number(b.packages().size()));
  compare_value(into, Text::compare_logical_processors, "logical_processors", number(a.keyvec.size()), number(b.keyvec.size()));
  compare_value(into, Text::compare_cores, "cores_package_0", per_kind(pa, true), per_kind(pb, true));
  compare_value(into, Text::compare_threads, "threads_package_0", per_kind(pa, false), per_kind(pb, false));
  compare_value(into, Text::compare_kinds, "kinds", kind_names(pa), kind_names(pb));
}

// Each cache of each kind as "L2 unified" (with the kind's name on a package of several), and its
// shape, in a language.
struct CACHE_ENTRY {
  std::string what, key;  // the report's words, and the JSON's ("L2 unified", "performance L2 unified")
  SIDES shape;
};

std::vector<CACHE_ENTRY> cache_entries(const CPU_PKG& pkg, Lang lang) {
  static constexpr Text kTypes[] = {Text::compare_cache_unknown_type, Text::compare_cache_data, Text::compare_cache_instruction,
                                    Text::compare_cache_unified, Text::compare_cache_trace};
  static constexpr const char* kTypeKeys[] = {"unknown", "data", "instruction", "unified", "trace"};
  std::vector<CACHE_ENTRY> entries;
  for (const JSON_KIND& kind : package_kinds(pkg)) {
    for (const JSON_CACHE& c : kind.caches) {
      const uint32_t type = c.type < 5 ? c.type : 0;
      std::string what = trf_in(lang, Text::compare_cache, c.level, tr_in(kTypes[type], lang));
      std::string key = strf("L%u %s", c.level, kTypeKeys[type]);
      if (kind.kind) what = *kind.kind + " " + what, key = *kind.kind + " " + key;
      const std::size_t seen = std::count_if(entries.begin(), entries.end(), [&](const CACHE_ENTRY& e) {
        return e.key == key || e.key.rfind(key + " #", 0) == 0;
      });
      if (seen > 0) what += " #" + count_text(seen + 1), key += " #" + count_text(seen + 1);
      std::string shape = trf_in(lang, c.type == kTraceCache ? Text::compare_cache_size_uops : Text::compare_cache_size, c.size);
      shape += c.ways == 0 ? std::string(tr_in(Text::compare_cache_ways_unknown, lang))
                           : trf_in(lang, Text::compare_cache_ways, c.ways);
      if (c.line != 0) shape += trf_in(lang, Text::compare_cache_line, c.line);
      if (c.instances) shape += trf_in(lang, Text::compare_cache_instances, *c.instances);
      Json json{{c.type == kTraceCache ? "size_kuops" : "size_kib", c.size},
                {"ways", c.ways != 0 ? Json(c.ways) : Json(nullptr)},
                {"line_bytes", c.line != 0 ? Json(c.line) : Json(nullptr)},
                {"instances", c.instances ? Json(*c.instances) : Json(nullptr)}};
      entries.push_back({what, key, {shape, json}});
    }
  }
  return entries;
}

// The caches of both machines, paired by their keys; a cache one machine lacks is "none" there.
void compare_caches(const CPU_PKG& a, const CPU_PKG& b, std::vector<COMPARED_VALUE>& into) {
  const Lang shown = shown_language();
  const auto ja_a = cache_entries(a, Lang::ja), ja_b = cache_entries(b, Lang::ja);
  const auto shown_a = cache_entries(a, shown), shown_b = cache_entries(b, shown);
  const SIDES none{tr_in(Text::none, Lang::ja), nullptr};
  const std::string shown_none = tr(Text::none);
  const auto find = [](const std::vector<CACHE_ENTRY>& entries, const std::string& key) -> std::ptrdiff_t {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].key == key) return static_cast<std::ptrdiff_t>(i);
    return -1;
  };
  for (std::size_t i = 0; i < ja_a.size(); ++i) {
    const std::ptrdiff_t j = find(ja_b, ja_a[i].key);
    add_value(into, shown_a[i].what, ja_a[i].key, ja_a[i].shape, j >= 0 ? ja_b[j].shape : none, shown_a[i].shape.text,
              j >= 0 ? shown_b[j].shape.text : shown_none);
  }
  for (std::size_t j = 0; j < ja_b.size(); ++j)
    if (find(ja_a, ja_b[j].key) < 0)
      add_value(into, shown_b[j].what, ja_b[j].key, none, ja_b[j].shape, shown_none, shown_b[j].shape.text);
}

// The short names of the flags set in one register, by the rows of its machine's vendors.
std::vector<std::string> flags_of(uint16_t vendors, Key key, unsigned reg, uint32_t value) {
  std::vector<std::string> names;
  const REGISTER_ROWS rows = register_rows(vendors, key.first, key.second, reg);
  for (unsigned b = 0; b < 32; ++b)
    if (bit(value, b) && rows.bit[b] != nullptr && rows.bit[b]->name[0] != '\0') names.push_back(rows.bit[b]->name);
  return names;
}

std::string key_text(uint32_t leaf, uint32_t sub) { return strf("%08Xh.%u", leaf, sub); }

// One package, or one kind of a package of several: the records compared with each other in order.
struct Place {
  unsigned package;
  std::string kind;
  const CPU_PKG* pkg;
};

std::vector<Place> places_of(const CPU_SYS& sys) {
  std::vector<Place> places;
  for (std::size_t i = 0; i < sys.packages().size(); ++i) {
    const CPU_PKG& pkg = *sys.packages()[i];
    if (pkg.kinds.empty()) {
      places.push_back({static_cast<unsigned>(i), "", &pkg});
      continue;
    }
    for (const PACKAGE_KIND& kind : kinds_of(pkg))
      places.push_back({static_cast<unsigned>(i), kind.name, kind.capture != nullptr ? kind.capture : &pkg});
  }
  return places;
}

// The named flags set in one record, as (leaf, sub-leaf, register, bit).
using FlagSet = std::set<std::tuple<uint32_t, uint32_t, unsigned, unsigned>>;
FlagSet flags_set(const CPU_PKG& pkg) {
  FlagSet set;
  const uint16_t vendors = feature_vendors(pkg);
  for (const LEAF_ROW& row : recorded_rows(pkg))
    for (unsigned reg = 0; reg < 4; ++reg) {
      const REGISTER_ROWS rows = register_rows(vendors, row.leaf, row.sub, reg);
      for (unsigned b = 0; b < 32; ++b)
        if (bit(register_of(row.r, reg), b) && rows.bit[b] != nullptr && rows.bit[b]->name[0] != '\0')
          set.emplace(row.leaf, row.sub, reg, b);
    }
  return set;
}
FlagSet flags_anywhere(const std::vector<Place>& places) {
  FlagSet set;
  for (const Place& p : places) set.merge(flags_set(*p.pkg));
  return set;
}
FlagSet flags_everywhere(const std::vector<Place>& places) {
  FlagSet set = flags_set(*places.front().pkg);
  for (std::size_t i = 1; i < places.size(); ++i) {
    const FlagSet other = flags_set(*places[i].pkg);
    std::erase_if(set, [&](const auto& f) { return other.count(f) == 0; });
  }
  return set;
}

// Whether two differences say the same but for their places.
bool same_difference(const FLAG_DIFFERENCE& x, const FLAG_DIFFERENCE& y) {
  return x.leaf == y.leaf && x.sub == y.sub && x.only_a == y.only_a && x.only_b == y.only_b;
}
bool same_difference(const VALUE_DIFFERENCE& x, const VALUE_DIFFERENCE& y) {
  return x.leaf == y.leaf && x.sub == y.sub && x.only_a == y.only_a && x.only_b == y.only_b &&
         x.a_absent == y.a_absent && x.b_absent == y.b_absent;
}
bool same_difference(const REGISTER_DIFFERENCE& x, const REGISTER_DIFFERENCE& y) {
  return x.leaf == y.leaf && x.sub == y.sub && x.reg == y.reg && x.a == y.a && x.b == y.b;
}

// A difference that an earlier place showed alike is that one, at one more place: two servers that
// differ alike on every package list it once.
template <typename Difference>
void add_difference(std::vector<Difference>& into, Difference d) {
  for (Difference& known : into)
    if (same_difference(known, d)) {
      known.places.push_back(d.places.front());
      return;
    }
  into.push_back(std::move(d));
}

}  // namespace

MACHINE_COMPARISON compare_machines(const CPU_SYS& a, const CPU_SYS& b) {
  MACHINE_COMPARISON out;
  const CPU_PKG& pa = *a.packages()[0];
  const CPU_PKG& pb = *b.packages()[0];
  compare_identity(pa, pb, out.identity);
  compare_topology(a, b, out.topology);
  compare_caches(pa, pb, out.caches);

  const std::vector<Place> ua = places_of(a), ub = places_of(b);
  out.places = std::min(ua.size(), ub.size());
  // The verdict: the flags set anywhere on one machine against those set everywhere on the other.
  const FlagSet any_a = flags_anywhere(ua), any_b = flags_anywhere(ub);
  const FlagSet all_a = flags_everywhere(ua), all_b = flags_everywhere(ub);
  out.b_offers_a = std::includes(all_b.begin(), all_b.end(), any_a.begin(), any_a.end());
  out.a_offers_b = std::includes(all_a.begin(), all_a.end(), any_b.begin(), any_b.end());

  for (std::size_t u = 0; u < std::min(ua.size(), ub.size()); ++u) {
    const Place& xa = ua[u];
    const Place& xb = ub[u];
    const COMPARED_PLACE place{{xa.package, xa.kind}, {xb.package, xb.kind}};
    const uint16_t va = feature_vendors(*xa.pkg), vb = feature_vendors(*xb.pkg);
    const Rows ra = rows_of(*xa.pkg), rb = rows_of(*xb.pkg);
    for (const Key& key : keys_of(ra, rb)) {
      const bool has_a = ra.count(key) != 0, has_b = rb.count(key) != 0;
      const REG32 a_regs = answer(ra, key), b_regs = answer(rb, key);
      FLAG_DIFFERENCE flags{key.first, key.second, {}, {}, {place}};
      for (unsigned reg = 0; reg < 4; ++reg) {
        const std::vector<std::string> fa = flags_of(va, key, reg, register_of(a_regs, reg));
        const std::vector<std::string> fb = flags_of(vb, key, reg, register_of(b_regs, reg));
        for (const std::string& name : lacking(fa, fb)) flags.only_a.push_back(name);
        for (const std::string& name : lacking(fb, fa)) flags.only_b.push_back(name);
      }
      if (!flags.only_a.empty() || !flags.only_b.empty()) add_difference(out.flags, std::move(flags));

      // A leaf a machine lacks has no value fields there: the zeros it answers are no frequency.
      const std::vector<std::string> la = has_a ? value_lines(va, {key.first, key.second, a_regs}) : std::vector<std::string>{};
      const std::vector<std::string> lb = has_b ? value_lines(vb, {key.first, key.second, b_regs}) : std::vector<std::string>{};
      VALUE_DIFFERENCE values{key.first, key.second, lacking(la, lb), lacking(lb, la), !has_a, !has_b, {place}};
      if (!values.only_a.empty() || !values.only_b.empty()) add_difference(out.values, std::move(values));
    }
    // Last, the registers themselves; a row one machine did not record answers zeros there.
    for (const Key& key : keys_of(ra, rb)) {
      const auto fa = ra.find(key), fb = rb.find(key);
      for (unsigned reg = 0; reg < 4; ++reg) {
        const uint32_t x = register_of(answer(ra, key), reg), y = register_of(answer(rb, key), reg);
        if (x == y) continue;
        REGISTER_DIFFERENCE d{key.first, key.second, reg, {}, {}, {}, {place}};
        if (fa != ra.end()) d.a = x;
        if (fb != rb.end()) d.b = y;
        const REGISTER_ROWS rows = register_rows(va | vb, key.first, key.second, reg);
        for (unsigned bn = 0; bn < 32; ++bn)
          if (bit(x ^ y, bn) && rows.bit[bn] != nullptr)
            d.bits.push_back({bn, rows.bit[bn]->name[0] != '\0' ? rows.bit[bn]->name : rows.bit[bn]->text, bit(x, bn)});
        add_difference(out.registers, std::move(d));
      }
    }
  }
  return out;
}

std::string verdict_text(CompareVerdict verdict) {
  switch (verdict) {
    case CompareVerdict::same: return tr(Text::compare_verdict_same);
    case CompareVerdict::same_features: return tr(Text::compare_verdict_same_features);
    case CompareVerdict::b_offers_a: return tr(Text::compare_verdict_b_offers_a);
    case CompareVerdict::a_offers_b: return tr(Text::compare_verdict_a_offers_b);
    case CompareVerdict::neither: return tr(Text::compare_verdict_neither);
  }
  return "";
}

std::string compare_text(const MACHINE_COMPARISON& c, const std::string& name_a, const std::string& name_b, bool brief) {
  std::string out = verdict_text(c.verdict()) + "\n\n";
  out += trf(Text::compare_title, name_a.c_str(), name_b.c_str());
  const auto heading = [&](const char* title, bool empty) {
    appendf(out, "\n■ %s\n", title);
    if (empty) out += tr(Text::compare_section_same);
  };
  const auto values = [&](const char* title, const std::vector<COMPARED_VALUE>& list) {
    heading(title, list.empty());
    for (const COMPARED_VALUE& v : list) appendf(out, "  %s\n    A: %s\n    B: %s\n", v.what.c_str(), v.a.c_str(), v.b.c_str());
  };
  const auto words = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
  };
  // Where a difference lies, when it is not everywhere.
  const auto where = [&](const std::vector<COMPARED_PLACE>& places) {
    if (places.size() >= c.places) return std::string();
    std::string text;
    const auto on = [](const PLACE_ON& p) { return trf(Text::compare_place, p.package, p.kind.empty() ? "" : " ", p.kind.c_str()); };
    for (const COMPARED_PLACE& p : places)
      text += (text.empty() ? "" : ", ") + (p.a == p.b ? on(p.a) : trf(Text::compare_places_apart, on(p.a).c_str(), on(p.b).c_str()));
    return text + " ";
  };
  if (!brief) {
    values(tr(Text::compare_identity), c.identity);
    values(tr(Text::compare_topology), c.topology);
    values(tr(Text::compare_caches), c.caches);
  }
  heading(tr(Text::compare_flags), c.flags.empty());
  for (const FLAG_DIFFERENCE& f : c.flags) {
    appendf(out, "  %s%s\n", where(f.places).c_str(), key_text(f.leaf, f.sub).c_str());
    if (!f.only_a.empty()) out += trf(Text::compare_only_a, words(f.only_a).c_str());
    if (!f.only_b.empty()) out += trf(Text::compare_only_b, words(f.only_b).c_str());
  }
  if (brief) return out;
  heading(tr(Text::compare_values), c.values.empty());
  for (const VALUE_DIFFERENCE& v : c.values) {
    appendf(out, "  %s%s\n", where(v.places).c_str(), key_text(v.leaf, v.sub).c_str());
    if (v.a_absent) appendf(out, "    A: %s\n", tr(Text::none));
    for (const std::string& line : v.only_a) appendf(out, "    A: %s\n", line.c_str());
    if (v.b_absent) appendf(out, "    B: %s\n", tr(Text::none));
    for (const std::string& line : v.only_b) appendf(out, "    B: %s\n", line.c_str());
  }
  heading(tr(Text::compare_registers), c.registers.empty());
  for (const REGISTER_DIFFERENCE& r : c.registers) {
    const auto value = [](const std::optional<uint32_t>& v) { return v ? strf("0x%08x", *v) : std::string(tr(Text::none)); };
    appendf(out, "  %s%s %s  A: %s  B: %s\n", where(r.places).c_str(), key_text(r.leaf, r.sub).c_str(), kRegisterNames[r.reg],
            value(r.a).c_str(), value(r.b).c_str());
    for (const BIT_DIFFERENCE& b : r.bits)
      appendf(out, "    bit %2u %s: %s\n", b.bit, tr(b.set_in_a ? Text::compare_bit_only_a : Text::compare_bit_only_b), b.name.c_str());
  }
  const std::size_t count = c.identity.size() + c.topology.size() + c.caches.size() + c.flags.size() +
                            c.values.size() + c.registers.size();
  out += count == 0 ? std::string(tr(Text::compare_same)) : trf(Text::compare_count, count_text(count).c_str());
  return out;
}

std::string compare_json(const MACHINE_COMPARISON& c, const std::string& name_a, const std::string& name_b) {
  static constexpr const char* kVerdicts[] = {"same", "same_features", "b_offers_a", "a_offers_b", "neither"};
  static constexpr const char* kRegisters[] = {"eax", "ebx", "ecx", "edx"};
  const auto hex = [](uint32_t v) { return strf("0x%08x", v); };
  const auto values = [](const std::vector<COMPARED_VALUE>& list) {
    Json out = Json::array();
    for (const COMPARED_VALUE& v : list) out.push_back({{"key", v.key}, {"a", Json::parse(v.json_a)}, {"b", Json::parse(v.json_b)}});
    return out;
  };
  const auto places = [](const std::vector<COMPARED_PLACE>& list) {
    Json out = Json::array();
    const auto on = [](const PLACE_ON& p) { return Json{{"package", p.package}, {"kind", p.kind.empty() ? Json(nullptr) : Json(p.kind)}}; };
    for (const COMPARED_PLACE& p : list) out.push_back({{"a", on(p.a)}, {"b", on(p.b)}});
    return out;
  };
  const auto names = [](const std::vector<std::string>& list) {
    Json out = Json::array();
    for (const std::string& name : list) out.push_back(name);
    return out;
  };
  Json root;
  root["format"] = "leafscope-compare/2";
  root["a"] = name_a;
  root["b"] = name_b;
  root["same"] = c.same();
  root["verdict"] = kVerdicts[static_cast<int>(c.verdict())];
  root["b_offers_a"] = c.b_offers_a;
  root["a_offers_b"] = c.a_offers_b;
  root["identity"] = values(c.identity);
  root["topology"] = values(c.topology);
  root["caches"] = values(c.caches);
  root["flags"] = Json::array();
  for (const FLAG_DIFFERENCE& f : c.flags)
    root["flags"].push_back({{"leaf", hex(f.leaf)}, {"subleaf", hex(f.sub)}, {"places", places(f.places)},
                             {"only_a", names(f.only_a)}, {"only_b", names(f.only_b)}});
  // The value fields' lines are the report's words; a program reads the registers below.
  root["values"] = Json::array();
  for (const VALUE_DIFFERENCE& v : c.values)
    root["values"].push_back({{"leaf", hex(v.leaf)}, {"subleaf", hex(v.sub)}, {"places", places(v.places)},
                              {"in_a", !v.a_absent}, {"in_b", !v.b_absent}});
  root["registers"] = Json::array();
  for (const REGISTER_DIFFERENCE& r : c.registers) {
    Json bits = Json::array();
    for (const BIT_DIFFERENCE& b : r.bits)
      bits.push_back({{"bit", b.bit}, {"name", b.name}, {"set_in", b.set_in_a ? "a" : "b"}});
    root["registers"].push_back({{"leaf", hex(r.leaf)}, {"subleaf", hex(r.sub)}, {"places", places(r.places)},
                                 {"register", kRegisters[r.reg]}, {"a", r.a ? Json(hex(*r.a)) : Json(nullptr)},
                                 {"b", r.b ? Json(hex(*r.b)) : Json(nullptr)}, {"bits", bits}});
  }
  return root.dump(2, ' ', true, Json::error_handler_t::replace) + "\n";
}
