// File tags from brand strings.
#include "app/make_tag.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "base/text_format.h"
#include "capture/recorded_rows.h"

namespace {

constexpr std::size_t kMaxWords = 16;
constexpr std::size_t kModelMax = 31;

std::vector<std::string> split_words(const std::string& brand) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : brand) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool contains(const std::string& word, std::string_view part) { return word.find(part) != std::string::npos; }

void erase_first(std::string& word, std::string_view mark) {
  const auto at = word.find(mark);
  if (at != std::string::npos) word.erase(at, mark.size());
}

// The leading decimal integer of `text` as strtoll reads it (an optional sign, then digits), held in
// 64 bits on every host and saturated past them, so that Linux and Windows name a file alike.
int64_t leading_integer(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t value = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<uint64_t>(text[i] - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) saturated = true;
    else value = value * 10 + digit;
  }
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (negative) return saturated || value > kMax ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(value);
  return saturated || value > kMax ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(value);
}

// The megahertz value of a frequency word: "3.40GHz" -> 3400 (the product truncated toward zero, so
// "2.01GHz" gives 2009), "800MHz" -> 800. Out-of-range products saturate like the integer reading.
int64_t frequency_mhz(const std::string& word) {
  const auto g = word.find('G');
  if (g == std::string::npos) return leading_integer(std::string_view(word).substr(0, word.find("Hz")));
  double value = 0;
  std::from_chars(word.data(), word.data() + g, value);
  const double mhz = std::trunc(value * 1000);
  if (std::isnan(mhz)) return 0;
  if (mhz >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (mhz <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(mhz);
}

bool reserved_device_name(std::string_view stem) {
  static constexpr std::string_view kNames[] = {"CON", "PRN", "AUX", "NUL"};
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  auto same = [&](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (upper(a[i]) != b[i]) return false;
    return true;
  };
  for (const auto name : kNames)
    if (same(stem, name)) return true;
  return stem.size() == 4 && (same(stem.substr(0, 3), "COM") || same(stem.substr(0, 3), "LPT")) && stem[3] >= '1' &&
         stem[3] <= '9';
}

// A tag that stands as the stem of a file name on Windows and on Linux: every byte that a file name
// cannot hold or would mean something else in a path (separators, the drive colon, * ? " < > |,
// control bytes, bytes outside ASCII whose meaning depends on a code page) becomes "_", a run of dots
// becomes one dot (no ".." for a path to climb), a leading dot or "-" goes (no hidden file, no
// option to a shell tool), the tag is cut to kTagMax and loses a trailing dot or space, and a
// Windows device name before a dot ("NUL.x") gets a "_" in front. Everything else stays as it is.
std::string safe_tag(const std::string& raw) {
  std::string tag;
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unsafe = byte < 0x20 || byte >= 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
    const char safe = unsafe ? '_' : c;
    if ((safe == '.' || safe == '-') && tag.empty()) continue;
    if (safe == '.' && tag.back() == '.') continue;
    tag += safe;
  }
  if (tag.size() > kTagMax) tag.resize(kTagMax);
  while (!tag.empty() && (tag.back() == '.' || tag.back() == ' ')) tag.pop_back();
  const auto dot = tag.find('.');
  if (dot != std::string::npos && reserved_device_name(std::string_view(tag).substr(0, dot))) {
    tag.insert(0, 1, '_');
    if (tag.size() > kTagMax) tag.resize(kTagMax);
  }
  return tag;
}

bool plain_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// Only [A-Za-z0-9._-], runs of other bytes as one "_" and none at either end: the names of brands
// outside the classic form, and of packages without a brand, are made of these.
std::string plain_text(const std::string& raw) {
  std::string out;
  for (const char c : raw) {
    const char safe = plain_char(c) ? c : '_';
    if (safe == '_' && (out.empty() || out.back() == '_')) continue;
    out += safe;
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

bool filler_word(const std::string& word) {
  static constexpr std::string_view kFiller[] = {"CPU", "Processor", "processor", "@", "with", "w/"};
  for (const auto f : kFiller)
    if (word == f) return true;
  return false;
}

// Brands outside the classic form ("AMD Ryzen 9 7950X 16-Core Processor", "12th Gen Intel(R) Core(TM)
// i7-12700K"): every word without its marks, less the filler words and a leading vendor name.
std::string plain_tag(std::vector<std::string> words) {
  std::string tag;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string& w = words[i];
    for (const std::string_view mark : {"(R)", "(r)", "(TM)", "(tm)"})
      while (contains(w, mark)) erase_first(w, mark);
    if (w.empty() || filler_word(w)) continue;
    if ((w == "Intel" || w == "AMD") && i + 1 < words.size()) continue;
    if (!tag.empty()) tag += '_';
    tag += w;
  }
  return plain_text(tag);
}

}  // namespace

std::string classic_tag(const std::string& brand) {
  const std::vector<std::string> words = split_words(brand.substr(0, brand.find('\0')));
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t cpu = none, at = none, hz = none;
  for (std::size_t i = 0; i < words.size() && i < kMaxWords; ++i) {
    if (contains(words[i], "CPU")) cpu = i;
    else if (contains(words[i], "@")) at = i;
    else if (contains(words[i], "Hz")) hz = i;
  }
  const bool hz_after_cpu = cpu != none && hz == cpu + 1;
  if (words.size() < 2 || words.size() > kMaxWords || hz == none || (at == none && !hz_after_cpu)) return {};

  std::string model;
  const std::size_t end = hz_after_cpu ? cpu : at;
  for (std::size_t i = 2; i < end; ++i) {
    if (i == cpu) continue;
    model += words[i] + "_";
  }
  if (model.size() > kModelMax) model.resize(kModelMax);

  std::string series = words[1];
  erase_first(series, "(TM)");
  erase_first(series, "(R)");
  return strf("%s_%s%lldMHz", series.c_str(), model.c_str(), static_cast<long long>(frequency_mhz(words[hz])));
}

std::string make_tag(const std::string& brand) {
  const std::string classic = classic_tag(brand);
  if (!classic.empty()) return safe_tag(classic);
  return safe_tag(plain_tag(split_words(brand.substr(0, brand.find('\0')))));
}

std::string package_tag(const CPU_PKG& pkg) {
  std::string tag = make_tag(std::string(pkg.name, sizeof pkg.name));
  if (!tag.empty()) return tag;
  // No brand to go by (older processors have none): the vendor and the signature tell them apart.
  std::string vendor = vendor_bytes(pkg);
  const SIGNATURE sig = signature(answer(pkg, 1).eax);
  vendor = plain_text(vendor.substr(0, vendor.find('\0')));
  return safe_tag(strf("%s_%x_%x_%x", vendor.empty() ? "CPU" : vendor.c_str(), sig.display_family, sig.display_model,
                       sig.stepping));
}
