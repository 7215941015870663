// The capture as JSON, built with nlohmann/json so that escaping is the library's, never ours.
#include "report/json_output.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "capture/cache_table.h"
#include "capture/recorded_rows.h"
#include "decode/package_facts.h"
#include "decode/package_kinds.h"
#include "decode/feature_summary.h"
#include "decode/feature_table.h"
#include "decode/value_fields.h"
#include "decode/hypervisor.h"
#include "base/text_format.h"
#include "decode/identity_table.h"
#include "decode/x86_64_level.h"

namespace {

using Json = nlohmann::ordered_json;  // keys in the order a reader expects them

Json optional_number(const std::optional<uint32_t>& value) { return value ? Json(*value) : Json(nullptr); }
Json optional_text(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

const char* cache_type_word(uint32_t type) {
  switch (type) {
    case kDataCache: return "data";
    case kInstructionCache: return "instruction";
    case kUnifiedCache: return "unified";
    case kTraceCache: return "trace";
    default: return nullptr;
  }
}

Json cache_json(const JSON_CACHE& c) {
  Json j;
  j["level"] = c.level;
  const char* type = cache_type_word(c.type);
  j["type"] = type ? Json(type) : Json(nullptr);
  j[c.type == kTraceCache ? "size_kuops" : "size_kb"] = c.size;
  j["ways"] = c.ways == 0 ? Json(nullptr) : Json(c.ways);  // 0: the registers give no number of ways
  j["line"] = c.type == kTraceCache ? Json(nullptr) : Json(c.line);  // a trace cache holds micro-ops, not lines
  j["shared_by"] = optional_number(c.shared_by);
  j["instances"] = optional_number(c.instances);
  return j;
}

const char* tlb_type_word(uint32_t type) {
  switch (type) {
    case kDataTlb: return "data";
    case kInstructionTlb: return "instruction";
    case kUnifiedTlb: return "unified";
    case kLoadTlb: return "load";
    case kStoreTlb: return "store";
    default: return nullptr;
  }
}

Json tlb_json(const TLB_INFO& t) {
  Json j;
  j["level"] = t.level;
  const char* type = tlb_type_word(t.type);
  j["type"] = type ? Json(type) : Json(nullptr);
  j["pages"] = Json::array();
  static const char* const pages[] = {"4K", "2M", "4M", "1G"};
  for (unsigned b = 0; b < 4; ++b)
    if (t.pages & (1u << b)) j["pages"].push_back(pages[b]);
  j["entries"] = t.entries;
  j["fully_associative"] = t.ways == 0;
  j["ways"] = t.ways == 0 || t.ways == kTlbWaysUnknown ? Json(nullptr) : Json(t.ways);
  return j;
}

// A register or a leaf number as "0x0000000d": what the replay reads back.
std::string hex_word(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// A 64-bit mask as "0x0000000000000207", or null where the recording has none.
Json optional_mask(const std::optional<uint64_t>& value) {
  if (!value) return nullptr;
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(*value));
  return text;
}

Json leaves_json(const std::vector<LEAF_ROW>& rows) {
  Json leaves = Json::array();
  for (const LEAF_ROW& row : rows) {
    Json j;
    j["leaf"] = hex_word(row.leaf);
    j["subleaf"] = hex_word(row.sub);
    j["eax"] = hex_word(row.r.eax);
    j["ebx"] = hex_word(row.r.ebx);
    j["ecx"] = hex_word(row.r.ecx);
    j["edx"] = hex_word(row.r.edx);
    leaves.push_back(std::move(j));
  }
  return leaves;
}

Json package_json(const CPU_PKG& pkg, uint32_t index, const PACKAGE_FACTS& facts, const std::vector<JSON_KIND>& kinds) {
  Json j;
  j["index"] = index;
  const std::string vendor = vendor_bytes(pkg);
  j["vendor"] = latin1_text(vendor.data(), vendor.size());
  j["brand"] = latin1_text(pkg.name, sizeof pkg.name);
  j["hypervisor"] = optional_text(hypervisor_signature(pkg));
  if (const std::optional<REG32> leaf1 = recorded_answer(pkg, 1)) {
    const SIGNATURE sig = signature(leaf1->eax);
    j["family"] = sig.display_family;
    j["model"] = sig.display_model;
    j["stepping"] = sig.stepping;
  } else {
    j["family"] = j["model"] = j["stepping"] = nullptr;
  }
  j["codename"] = optional_text(facts.codename);
  const std::optional<int> level = x86_64_level(pkg);
  j["x86_64_level"] = level ? Json(*level) : Json(nullptr);
  j["microcode"] = pkg.microcode ? Json(hex_word(*pkg.microcode)) : Json(nullptr);
  j["cores"] = pkg.coreMax;
  j["threads"] = pkg.threadMax;
  j["features"] = Json::array();
  for (const char* name : summary_features(pkg)) j["features"].push_back(name);
  j["flags"] = feature_flags(pkg);
  const FREQUENCIES f = frequencies(pkg);
  j["tsc_mhz"] = optional_number(f.tsc_mhz);
  j["base_mhz"] = optional_number(f.base_mhz);
  j["max_mhz"] = optional_number(f.max_mhz);
  j["bus_mhz"] = optional_number(f.bus_mhz);
  j["xsave"] = Json::array();
  for (const XSAVE_COMPONENT& c : xsave_components(pkg)) {
    Json x;
    x["component"] = c.index;
    x["size"] = c.size;
    x["offset"] = c.supervisor ? Json(nullptr) : Json(c.offset);  // supervisor state has no fixed offset
    x["supervisor"] = c.supervisor;
    x["aligned_64"] = c.aligned;
    j["xsave"].push_back(std::move(x));
  }
  j["kinds"] = Json::array();
  for (const JSON_KIND& kind : kinds) {
    Json k;
    k["kind"] = optional_text(kind.kind);
    k["microarchitecture"] = optional_text(kind.microarchitecture);
    k["cores"] = kind.cores;
    k["threads"] = kind.threads;
    k["processors"] = kind.processors;
    k["caches"] = Json::array();
    for (const JSON_CACHE& c : kind.caches) k["caches"].push_back(cache_json(c));
    k["flags"] = kind.flags;
    k["tlbs"] = Json::array();
    for (const TLB_INFO& t : kind.tlbs) k["tlbs"].push_back(tlb_json(t));
    k["leaves"] = leaves_json(kind.leaves);
    j["kinds"].push_back(std::move(k));
  }
  j["leaves"] = leaves_json(held_rows(pkg));
  return j;
}

}  // namespace

std::string latin1_text(const char* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && bytes[i] != '\0'; ++i) append_utf8(text, static_cast<unsigned char>(bytes[i]));
  return text;
}

std::vector<JSON_KIND> package_kinds(const CPU_PKG& pkg) { return package_kinds(package_facts(pkg)); }

std::vector<JSON_KIND> package_kinds(const PACKAGE_FACTS& facts) {
  std::vector<JSON_KIND> kinds;
  for (const KIND_FACTS& k : facts.kinds) {
    // Each kind's caches come from its own record, counted over that kind's threads.
    const CPU_PKG& rec = *k.capture;
    JSON_KIND kind;
    if (!k.name.empty()) kind.kind = k.name;
    kind.microarchitecture = k.microarchitecture;
    kind.cores = k.cores;
    kind.threads = static_cast<uint32_t>(k.processors.size());
    kind.processors = k.processors;
    kind.leaves = held_rows(rec);

    for (const CACHE_INFO& c : rec.cache_rows()) {
      if (c.desc == 0x00 || c.desc == 0x40) continue;  // the rows the report's cache table leaves out
      JSON_CACHE row{c.level, c.type, c.size, c.way, c.line, std::nullopt, std::nullopt};
      // A row of the extended leaves has no ids, but each core or the whole package holds one; a
      // row of leaf 2's alone states no sharers.
      if (c.idvec != nullptr || c.type == kTraceCache || c.shareCount != 0) {
        row.shared_by = c.shareCount;
        row.instances = cache_instances(rec, c, InstanceCount::by_ids);
      }
      kind.caches.push_back(row);
    }
    kind.flags = feature_flags(rec);
    kind.tlbs = tlb_table(rec);
    kinds.push_back(std::move(kind));
  }
  return kinds;
}


JSON_FILES json_files(const std::vector<std::string>& written) {
  JSON_FILES files;
  for (const std::string& path : written) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string shown = "cpuid/" + name;
    auto ends = [&](std::string_view suffix) {
      return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (ends("_cpuid.txt")) files.report = shown;
    else if (ends("_summary.txt")) files.summary = shown;
    else if (ends("_emu.h")) files.headers.push_back(shown);
  }
  return files;
}

std::string json_output(const CPU_SYS& sys, const JSON_FILES& files) {
  Json root;
  root["format"] = "leafscope/1";

  // Each reached processor with the package that holds it, by system processor number.
  std::vector<int> package_of(sys.cpuMax, -1);
  std::vector<PACKAGE_FACTS> facts;
  std::vector<std::vector<JSON_KIND>> kinds;
  const auto packages = sys.packages();
  for (std::size_t i = 0; i < packages.size(); ++i) {
    const CPU_PKG& pkg = *packages[i];
    for (uint32_t j = 0; pkg.threadvec != nullptr && j < pkg.threadMax; ++j)
      if (static_cast<uint32_t>(pkg.threadvec[j]) < sys.cpuMax) package_of[pkg.threadvec[j]] = static_cast<int>(i);
    facts.push_back(package_facts(pkg));
    kinds.push_back(package_kinds(facts.back()));
  }
  root["processors"] = Json::array();
  for (uint32_t n = 0; n < sys.cpuMax; ++n) {
    if (package_of[n] < 0) continue;
    const CPU_PKG& pkg = *packages[static_cast<std::size_t>(package_of[n])];
    Json p;
    p["number"] = n;
    p["package"] = package_of[n];
    p["core"] = sys.coreidvec[n];
    p["thread"] = sys.smtidvec[n];
    p["apic"] = sys.apicvec[n];
    p["x2apic"] = pkg.x2apic_valid() ? Json(sys.x2apicvec[n]) : Json(nullptr);
    Json kind = nullptr;
    for (const JSON_KIND& k : kinds[static_cast<std::size_t>(package_of[n])])
      if (std::find(k.processors.begin(), k.processors.end(), n) != k.processors.end()) kind = optional_text(k.kind);
    p["kind"] = kind;
    p["leaves"] = leaves_json(n < sys.scanrows.size() ? sys.scanrows[n] : std::vector<LEAF_ROW>());
    root["processors"].push_back(std::move(p));
  }
  root["unreachable"] = sys.unreachable;
  // What the operating system enables, where the capture read it; null for a recording without it.
  Json os;
  os["xcr0"] = optional_mask(sys.xcr0);
  const std::optional<int> usable = packages.empty() ? std::nullopt : usable_x86_64_level(*packages[0]);
  os["x86_64_level"] = usable ? Json(*usable) : Json(nullptr);
  os["xstate_features"] = optional_mask(sys.os_xstate);
  root["os"] = std::move(os);

  root["packages"] = Json::array();
  for (std::size_t i = 0; i < kinds.size(); ++i)
    root["packages"].push_back(package_json(*packages[i], static_cast<uint32_t>(i), facts[i], kinds[i]));

  Json f;
  f["report"] = optional_text(files.report);
  f["summary"] = optional_text(files.summary);
  f["headers"] = files.headers;
  root["files"] = std::move(f);

  return root.dump(2, ' ', true, Json::error_handler_t::replace) + "\n";
}
