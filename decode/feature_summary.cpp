// The feature summary: the name of every headline feature the package has, each followed by a space.
#include "decode/feature_summary.h"

#include "capture/recorded_rows.h"
#include "decode/feature_table.h"

constexpr FEATURE_BIT feature_tbl[] = {
    {"mmx", "MMX"},
    {"sse", "SSE"},
    {"sse2", "SSE2"},
    {"pni", "SSE3"},
    {"ssse3", "SSSE3"},
    {"sse4_1", "SSE4.1"},
    {"sse4_2", "SSE4.2"},
    {"avx", "AVX"},
    {"avx2", "AVX2"},
    {"aes", "AESNI"},
    {"fma", "FMA"},
    {"adx", "ADCX & ADOX"},
    {"mpx", "MPX"},
    {"lm", "EM64T"},
    {"ida", "Turbo Boost"},
    {"vmx", "VT-X"},
    {"nx", "NX/XD-bit"},
    {nullptr, nullptr},
};

bool feature_set(const CPU_PKG& pkg, const char* flag) {
  const FEATURE_ROW* f = feature_row(flag);
  if (f == nullptr) return false;
  // A leaf past the highest one the processor reports states nothing, whatever the record holds.
  if (f->leaf > answer(pkg, f->leaf & 0x80000000u).eax) return false;
  const std::optional<REG32> r = recorded_answer(pkg, f->leaf, f->sub);
  if (!r) return false;
  return bit(register_of(*r, f->reg), f->bit);
}

std::vector<const char*> summary_features(const CPU_PKG& pkg) {
  std::vector<const char*> names;
  for (const FEATURE_BIT* f = feature_tbl; f->name != nullptr; ++f)
    if (feature_set(pkg, f->flag)) names.push_back(f->name);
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
