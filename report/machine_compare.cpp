// The comparison of two machines, and its report and JSON.
#include "report/machine_compare.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "base/text_format.h"
#include "capture/recorded_rows.h"
#include "decode/feature_table.h"
#include "decode/hypervisor.h"
#include "decode/identity_table.h"
#include "decode/package_kinds.h"
#include "decode/value_fields.h"
#include "decode/x86_64_level.h"
#include "report/baseline.h"
#include "report/json_output.h"

namespace {

using Key = std::pair<uint32_t, uint32_t>;
using Rows = std::map<Key, REG32>;

constexpr const char* kNone = "なし";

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

void compare_value(std::vector<COMPARED_VALUE>& into, const std::string& what, const std::string& a,
                   const std::string& b) {
  if (a != b) into.push_back({what, a, b});
}

std::string count_text(std::size_t n) { return std::to_string(n); }

std::string trimmed_brand(const CPU_PKG& pkg) {
  std::string text = pkg.brand();
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? kNone : text.substr(start, text.find_last_not_of(' ') - start + 1);
}

std::string signature_text(const CPU_PKG& pkg) {
  const std::optional<REG32> leaf1 = recorded_answer(pkg, 1);
  if (!leaf1) return kNone;
  const SIGNATURE s = signature(leaf1->eax);
  return strf("%Xh/%Xh/%Xh", s.display_family, s.display_model, s.stepping);
}

std::string cores_text(const CPU_PKG& pkg) {
  std::vector<std::string> names;
  for (const PACKAGE_KIND& kind : kinds_of(pkg)) names.push_back(microarchitecture(pkg, *kind.capture).value_or(kUnknownName));
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " / ") + name;
  return text;
}

void compare_identity(const CPU_PKG& a, const CPU_PKG& b, std::vector<COMPARED_VALUE>& into) {
  const auto vendor = [](const CPU_PKG& pkg) {
    const std::optional<REG32> leaf0 = recorded_answer(pkg, 0);
    return leaf0 ? vendor_text(*leaf0) : kNone;
  };
  compare_value(into, "ベンダー", vendor(a), vendor(b));
  compare_value(into, "名称", trimmed_brand(a), trimmed_brand(b));
  compare_value(into, "ファミリー/モデル/ステッピング", signature_text(a), signature_text(b));
  compare_value(into, "コードネーム", codename(a).value_or(kUnknownName), codename(b).value_or(kUnknownName));
  compare_value(into, "マイクロアーキテクチャ", cores_text(a), cores_text(b));
  compare_value(into, "ハイパーバイザー", hypervisor_signature(a).value_or(kNone), hypervisor_signature(b).value_or(kNone));
  compare_value(into, "x86-64 レベル", x86_64_level_text(a), x86_64_level_text(b));
  if (a.microcode && b.microcode) compare_value(into, "マイクロコード", strf("0x%08x", *a.microcode), strf("0x%08x", *b.microcode));
  if (a.xcr0 && b.xcr0) compare_value(into, "XCR0", strf("0x%016llx", static_cast<unsigned long long>(*a.xcr0)), strf("0x%016llx", static_cast<unsigned long long>(*b.xcr0)));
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
  compare_value(into, "パッケージ数", count_text(a.packages().size()), count_text(b.packages().size()));
  compare_value(into, "論理プロセッサー数", count_text(a.keyvec.size()), count_text(b.keyvec.size()));
  compare_value(into, "コア数 (パッケージ 0)", count(pa, true), count(pb, true));
  compare_value(into, "スレッド数 (パッケージ 0)", count(pa, false), count(pb, false));
  compare_value(into, "コアの種類", kinds(pa), kinds(pb));
}

// Each cache of each kind as "L2 統合" (with the kind's name on a package of several), and its shape.
std::vector<std::pair<std::string, std::string>> cache_entries(const CPU_PKG& pkg) {
  static constexpr const char* kTypes[] = {"?", "データ", "命令", "統合", "トレース"};
  std::vector<std::pair<std::string, std::string>> entries;
  for (const JSON_KIND& kind : package_kinds(pkg)) {
    for (const JSON_CACHE& c : kind.caches) {
      std::string what = strf("L%u %s", c.level, kTypes[c.type < 5 ? c.type : 0]);
      if (kind.kind) what = *kind.kind + " " + what;
      const std::size_t seen = std::count_if(entries.begin(), entries.end(), [&](const auto& e) {
        return e.first == what || e.first.rfind(what + " #", 0) == 0;
      });
      if (seen > 0) what += " #" + count_text(seen + 1);
      std::string shape = c.type == kTraceCache ? strf("%ukμOPs", c.size) : strf("%ukByte", c.size);
      shape += c.ways == 0 ? " ?way" : strf(" %uway", c.ways);
      if (c.line != 0) shape += strf(" ラインサイズ%uByte", c.line);
      if (c.instances) shape += strf(" * %u個", *c.instances);
      entries.emplace_back(what, shape);
    }
  }
  return entries;
}

void compare_caches(const CPU_PKG& a, const CPU_PKG& b, std::vector<COMPARED_VALUE>& into) {
  const auto ea = cache_entries(a), eb = cache_entries(b);
  const auto find = [](const auto& entries, const std::string& what) {
    for (const auto& [w, shape] : entries)
      if (w == what) return shape;
    return std::string(kNone);
  };
  for (const auto& [what, shape] : ea) compare_value(into, what, shape, find(eb, what));
  for (const auto& [what, shape] : eb)
    if (find(ea, what) == kNone) compare_value(into, what, kNone, shape);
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

}  // namespace

MACHINE_COMPARISON compare_machines(const CPU_SYS& a, const CPU_SYS& b) {
  MACHINE_COMPARISON out;
  const CPU_PKG& pa = *a.packages()[0];
  const CPU_PKG& pb = *b.packages()[0];
  compare_identity(pa, pb, out.identity);
  compare_topology(a, b, out.topology);
  compare_caches(pa, pb, out.caches);

  const uint16_t va = feature_vendors(pa), vb = feature_vendors(pb);
  const Rows ra = rows_of(pa), rb = rows_of(pb);
  for (const Key& key : keys_of(ra, rb)) {
    const REG32 a_regs = answer(ra, key), b_regs = answer(rb, key);
    FLAG_DIFFERENCE flags{key.first, key.second, {}, {}};
    for (unsigned reg = 0; reg < 4; ++reg) {
      const std::vector<std::string> fa = flags_of(va, key, reg, register_of(a_regs, reg));
      const std::vector<std::string> fb = flags_of(vb, key, reg, register_of(b_regs, reg));
      for (const std::string& name : lacking(fa, fb)) flags.only_a.push_back(name);
      for (const std::string& name : lacking(fb, fa)) flags.only_b.push_back(name);
    }
    if (!flags.only_a.empty() || !flags.only_b.empty()) out.flags.push_back(std::move(flags));

    const std::vector<std::string> la = value_lines(va, {key.first, key.second, a_regs});
    const std::vector<std::string> lb = value_lines(vb, {key.first, key.second, b_regs});
    VALUE_DIFFERENCE values{key.first, key.second, lacking(la, lb), lacking(lb, la)};
    if (!values.only_a.empty() || !values.only_b.empty()) out.values.push_back(std::move(values));
  }
  // Last, the registers themselves; a row one machine did not record answers zeros there.
  for (const Key& key : keys_of(ra, rb)) {
    const auto fa = ra.find(key), fb = rb.find(key);
    for (unsigned reg = 0; reg < 4; ++reg) {
      const uint32_t x = register_of(answer(ra, key), reg), y = register_of(answer(rb, key), reg);
      if (x == y) continue;
      REGISTER_DIFFERENCE d{key.first, key.second, reg, {}, {}, {}};
      if (fa != ra.end()) d.a = x;
      if (fb != rb.end()) d.b = y;
      const REGISTER_ROWS rows = register_rows(va | vb, key.first, key.second, reg);
      for (unsigned b = 0; b < 32; ++b)
        if (bit(x ^ y, b) && rows.bit[b] != nullptr)
          d.bits.push_back({b, rows.bit[b]->name[0] != '\0' ? rows.bit[b]->name : rows.bit[b]->text, bit(x, b)});
      out.registers.push_back(std::move(d));
    }
  }
  return out;
}

std::string compare_text(const MACHINE_COMPARISON& c, const std::string& name_a, const std::string& name_b) {
  std::string out = strf("比較\n  A: %s\n  B: %s\n", name_a.c_str(), name_b.c_str());
  const auto heading = [&](const char* title, bool empty) {
    appendf(out, "\n■ %s\n", title);
    if (empty) out += "  違いはありません\n";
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
  values("識別", c.identity);
  values("トポロジー", c.topology);
  values("キャッシュ", c.caches);
  heading("機能フラグ", c.flags.empty());
  for (const FLAG_DIFFERENCE& f : c.flags) {
    appendf(out, "  %s\n", key_text(f.leaf, f.sub).c_str());
    if (!f.only_a.empty()) appendf(out, "    A のみ: %s\n", words(f.only_a).c_str());
    if (!f.only_b.empty()) appendf(out, "    B のみ: %s\n", words(f.only_b).c_str());
  }
  heading("値のフィールド", c.values.empty());
  for (const VALUE_DIFFERENCE& v : c.values) {
    appendf(out, "  %s\n", key_text(v.leaf, v.sub).c_str());
    for (const std::string& line : v.only_a) appendf(out, "    A: %s\n", line.c_str());
    for (const std::string& line : v.only_b) appendf(out, "    B: %s\n", line.c_str());
  }
  heading("レジスター", c.registers.empty());
  for (const REGISTER_DIFFERENCE& r : c.registers) {
    const auto value = [](const std::optional<uint32_t>& v) { return v ? strf("0x%08x", *v) : std::string(kNone); };
    appendf(out, "  %s %s  A: %s  B: %s\n", key_text(r.leaf, r.sub).c_str(), kRegisterNames[r.reg],
            value(r.a).c_str(), value(r.b).c_str());
    for (const BIT_DIFFERENCE& b : r.bits)
      appendf(out, "    bit %2u %s: %s\n", b.bit, b.set_in_a ? "A のみ" : "B のみ", b.name.c_str());
  }
  const std::size_t count = c.identity.size() + c.topology.size() + c.caches.size() + c.flags.size() +
                            c.values.size() + c.registers.size();
  out += count == 0 ? "\n違いはありません\n" : "\n違いは " + count_text(count) + " 件です\n";
  return out;
}

std::string compare_json(const MACHINE_COMPARISON& c, const std::string& name_a, const std::string& name_b) {
  using Json = nlohmann::ordered_json;
  const auto values = [](const std::vector<COMPARED_VALUE>& list) {
    Json out = Json::array();
    for (const COMPARED_VALUE& v : list) out.push_back({{"what", v.what}, {"a", v.a}, {"b", v.b}});
    return out;
  };
  Json root;
  root["format"] = "leafscope-compare/1";
  root["a"] = name_a;
  root["b"] = name_b;
  root["same"] = c.same();
  root["identity"] = values(c.identity);
  root["topology"] = values(c.topology);
  root["caches"] = values(c.caches);
  root["flags"] = Json::array();
  for (const FLAG_DIFFERENCE& f : c.flags)
    root["flags"].push_back({{"leaf", f.leaf}, {"sub", f.sub}, {"only_a", f.only_a}, {"only_b", f.only_b}});
  root["values"] = Json::array();
  for (const VALUE_DIFFERENCE& v : c.values)
    root["values"].push_back({{"leaf", v.leaf}, {"sub", v.sub}, {"only_a", v.only_a}, {"only_b", v.only_b}});
  root["registers"] = Json::array();
  for (const REGISTER_DIFFERENCE& r : c.registers) {
    Json bits = Json::array();
    for (const BIT_DIFFERENCE& b : r.bits) bits.push_back({{"bit", b.bit}, {"name", b.name}, {"set_in", b.set_in_a ? "a" : "b"}});
    root["registers"].push_back({{"leaf", r.leaf}, {"sub", r.sub}, {"register", kRegisterNames[r.reg]},
                                 {"a", r.a ? Json(*r.a) : Json(nullptr)}, {"b", r.b ? Json(*r.b) : Json(nullptr)},
                                 {"bits", bits}});
  }
  return root.dump(2, ' ', true, Json::error_handler_t::replace) + "\n";
}
