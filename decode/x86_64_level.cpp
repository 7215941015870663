#include "decode/x86_64_level.h"

#include <cstring>

#include "decode/feature_summary.h"

namespace {

struct LEVEL_BIT {
  int level;
  const char* flag;  // the feature table's short name
};

// The features of each level in Table 3.1 of the x86-64 psABI ("Micro-Architecture Levels"), by the
// feature table's names of the bits where the Intel SDM and the AMD APM place them (LZCNT is "abm").
// Level 1's OSFXSR is a control register bit that CPUID cannot show; FXSR stands for it. SCE is
// SYSCALL's bit: SYSCALL and SYSRET are part of long mode on every x86-64 processor (the APM's long
// mode requires them, which is why the psABI's baseline can list them), but Intel's processors set the
// bit only when CPUID runs in 64-bit mode (the SDM lists it among the fields that change with the
// mode), so a recording made by a 32-bit program shows it clear, and another vendor's may do the same.
// Long mode stands for it on every vendor.
constexpr LEVEL_BIT kLevelBits[] = {
    {1, "cmov"},    {1, "cx8"},      {1, "fpu"},      {1, "fxsr"},     {1, "mmx"},     {1, "syscall"},
    {1, "sse"},     {1, "sse2"},
    {2, "cx16"},    {2, "lahf_lm"},  {2, "popcnt"},   {2, "pni"},      {2, "sse4_1"},  {2, "sse4_2"},
    {2, "ssse3"},
    {3, "avx"},     {3, "avx2"},     {3, "bmi1"},     {3, "bmi2"},     {3, "f16c"},    {3, "fma"},
    {3, "abm"},     {3, "movbe"},    {3, "osxsave"},
    {4, "avx512f"}, {4, "avx512bw"}, {4, "avx512cd"}, {4, "avx512dq"}, {4, "avx512vl"},
};

// x86_64_level asks only with long mode set, which stands for SYSCALL.
bool stated(const CPU_PKG& pkg, const char* flag) {
  return std::strcmp(flag, "syscall") == 0 || feature_set(pkg, flag);
}

}  // namespace

std::optional<int> x86_64_level(const CPU_PKG& pkg) {
  if (!feature_set(pkg, "lm")) return std::nullopt;
  int missing_from = 5;  // the lowest level with a feature the package lacks
  for (const LEVEL_BIT& b : kLevelBits)
    if (b.level < missing_from && !stated(pkg, b.flag)) missing_from = b.level;
  if (missing_from == 1) return std::nullopt;
  return missing_from - 1;
}

std::optional<int> usable_x86_64_level(const CPU_PKG& pkg) {
  const std::optional<int> level = x86_64_level(pkg);
  if (!level || !pkg.xcr0) return std::nullopt;
  const uint64_t xcr0 = *pkg.xcr0;
  if (*level >= 3 && (xcr0 & 0x06) != 0x06) return 2;
  if (*level >= 4 && (xcr0 & 0xE6) != 0xE6) return 3;
  return level;
}

std::string x86_64_level_text(const CPU_PKG& pkg, Lang lang) {
  const std::optional<int> level = x86_64_level(pkg);
  return level ? "x86-64-v" + std::to_string(*level) : std::string(tr_in(Text::none, lang));
}
