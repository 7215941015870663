// File tags from brand strings.
#include "app/make_tag.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "report/text_format.h"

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

// The megahertz value of a frequency word: "3.40GHz" -> 3400 (the product truncated toward zero, so
// "2.01GHz" gives 2009), "800MHz" -> 800.
long frequency_mhz(const std::string& word) {
  const auto g = word.find('G');
  if (g != std::string::npos) {
    double value = 0;
    std::from_chars(word.data(), word.data() + g, value);
    const double mhz = std::trunc(value * 1000);
    return std::isfinite(mhz) && std::fabs(mhz) < 1e9 ? static_cast<long>(mhz) : 0;
  }
  const std::string digits = word.substr(0, word.find("Hz"));
  return std::strtol(digits.c_str(), nullptr, 10);
}

bool tag_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// Only [A-Za-z0-9._-], starting with a letter or digit, at most kTagMax characters: a brand
// chosen by a hypervisor can then neither leave the output directory nor break a file name.
std::string clean_tag(const std::string& raw) {
  std::string tag;
  for (const char c : raw) {
    const char safe = tag_char(c) ? c : '_';
    // No empty run, no "..", and no leading "." or "-" (a hidden file, an option to some shell).
    if (safe == '_' && (tag.empty() || tag.back() == '_')) continue;
    if ((safe == '.' || safe == '-') && tag.empty()) continue;
    if (safe == '.' && tag.back() == '.') continue;
    tag += safe;
  }
  if (tag.size() > kTagMax) tag.resize(kTagMax);
  while (!tag.empty() && tag.back() == '_') tag.pop_back();
  return tag;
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
  return tag;
}

}  // namespace

std::string make_tag(const std::string& brand) {
  const std::vector<std::string> words = split_words(brand.substr(0, brand.find('\0')));
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t cpu = none, at = none, hz = none;
  for (std::size_t i = 0; i < words.size() && i < kMaxWords; ++i) {
    if (contains(words[i], "CPU")) cpu = i;
    else if (contains(words[i], "@")) at = i;
    else if (contains(words[i], "Hz")) hz = i;
  }
  const bool hz_after_cpu = cpu != none && hz == cpu + 1;
  if (words.size() < 2 || words.size() > kMaxWords || hz == none || (at == none && !hz_after_cpu))
    return clean_tag(plain_tag(words));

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

  return clean_tag(strf("%s_%s%ldMHz", series.c_str(), model.c_str(), frequency_mhz(words[hz])));
}

std::string package_tag(const CPU_PKG& pkg) {
  std::string tag = make_tag(std::string(pkg.name, sizeof pkg.name));
  if (!tag.empty()) return tag;
  // No brand to go by (older processors have none): the vendor and the signature tell them apart.
  std::string vendor;
  if (pkg.cpuid_max > 0) {
    const REG32& r = pkg.cpuid_tbl[0];
    for (const uint32_t reg : {r.ebx, r.edx, r.ecx})
      for (int b = 0; b < 4; ++b) vendor += static_cast<char>((reg >> (8 * b)) & 0xFF);
  }
  const SIGNATURE sig = signature(pkg.cpuid_max > 1 ? pkg.cpuid_tbl[1].eax : 0);
  vendor = clean_tag(vendor.substr(0, vendor.find('\0')));
  return clean_tag(strf("%s_%x_%x_%x", vendor.empty() ? "CPU" : vendor.c_str(), sig.display_family, sig.display_model,
                        sig.stepping));
}
