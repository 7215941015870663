// The feature summary: the name of every headline feature the package has, each followed by a space.
#include "decode/feature_summary.h"

#include "capture/recorded_rows.h"

namespace {


}  // namespace

constexpr FEATURE_BIT feature_tbl[] = {
    {1, EDX, 23, "MMX"},
    {1, EDX, 25, "SSE"},
    {1, EDX, 26, "SSE2"},
    {1, ECX, 0, "SSE3"},
    {1, ECX, 9, "SSSE3"},
    {1, ECX, 19, "SSE4.1"},
    {1, ECX, 20, "SSE4.2"},
    {1, ECX, 28, "AVX"},
    {7, EBX, 5, "AVX2"},
    {1, ECX, 25, "AESNI"},
    {1, ECX, 12, "FMA"},
    {7, EBX, 19, "ADCX & ADOX"},
    {7, EBX, 14, "MPX"},
    {0x80000001u, EDX, 29, "EM64T"},
    {6, EAX, 1, "Turbo Boost"},
    {1, ECX, 5, "VT-X"},
    {0x80000001u, EDX, 20, "NX/XD-bit"},
    {0, 0, 0, nullptr},
};

bool feature_set(const CPU_PKG& pkg, const FEATURE_BIT& f) {
  // A leaf past the highest one the processor reports states nothing, whatever the record holds.
  if (f.leaf > answer(pkg, f.leaf & 0x80000000u).eax) return false;
  const std::optional<REG32> r = recorded_answer(pkg, f.leaf);
  if (!r) return false;
  return bit(register_of(*r, f.reg & 3), f.bit);
}

std::vector<const char*> summary_features(const CPU_PKG& pkg) {
  std::vector<const char*> names;
  for (const FEATURE_BIT* f = feature_tbl; f->name != nullptr; ++f)
    if (feature_set(pkg, *f)) names.push_back(f->name);
  return names;
}

std::string print_features(const CPU_PKG& pkg) {
  std::string summary;
  for (const char* name : summary_features(pkg)) {
    summary += name;
    summary += ' ';
  }
  return summary;
}
