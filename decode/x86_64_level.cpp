#include "decode/x86_64_level.h"

#include "decode/feature_summary.h"


namespace {

constexpr uint32_t EBX = 1, ECX = 2, EDX = 3;
constexpr uint32_t kExt = 0x80000001u;

struct LEVEL_BIT {
  int level;
  FEATURE_BIT bit;
};

// The features of each level in Table 3.1 of the x86-64 psABI ("Micro-Architecture Levels"), at the
// bits where the Intel SDM and the AMD APM place them. Level 1's OSFXSR is a control register bit that
// CPUID cannot show; FXSR stands for it. SCE is SYSCALL's bit: SYSCALL and SYSRET are part of long mode
// on every x86-64 processor (the APM's long mode requires them, which is why the psABI's baseline can
// list them), but Intel's processors set the bit only when CPUID runs in 64-bit mode (the SDM lists it
// among the fields that change with the mode), so a recording made by a 32-bit program shows it clear,
// and another vendor's may do the same. Long mode stands for it on every vendor.
constexpr LEVEL_BIT kLevelBits[] = {
    {1, {1, EDX, 15, "CMOV"}},        {1, {1, EDX, 8, "CX8"}},        {1, {1, EDX, 0, "FPU"}},
    {1, {1, EDX, 24, "FXSR"}},        {1, {1, EDX, 23, "MMX"}},       {1, {kExt, EDX, 11, "SCE"}},
    {1, {1, EDX, 25, "SSE"}},         {1, {1, EDX, 26, "SSE2"}},
    {2, {1, ECX, 13, "CMPXCHG16B"}},  {2, {kExt, ECX, 0, "LAHF-SAHF"}}, {2, {1, ECX, 23, "POPCNT"}},
    {2, {1, ECX, 0, "SSE3"}},         {2, {1, ECX, 19, "SSE4_1"}},    {2, {1, ECX, 20, "SSE4_2"}},
    {2, {1, ECX, 9, "SSSE3"}},
    {3, {1, ECX, 28, "AVX"}},         {3, {7, EBX, 5, "AVX2"}},       {3, {7, EBX, 3, "BMI1"}},
    {3, {7, EBX, 8, "BMI2"}},         {3, {1, ECX, 29, "F16C"}},      {3, {1, ECX, 12, "FMA"}},
    {3, {kExt, ECX, 5, "LZCNT"}},     {3, {1, ECX, 22, "MOVBE"}},     {3, {1, ECX, 27, "OSXSAVE"}},
    {4, {7, EBX, 16, "AVX512F"}},     {4, {7, EBX, 30, "AVX512BW"}},  {4, {7, EBX, 28, "AVX512CD"}},
    {4, {7, EBX, 17, "AVX512DQ"}},    {4, {7, EBX, 31, "AVX512VL"}},
};

constexpr FEATURE_BIT kLongMode = {kExt, EDX, 29, "LM"};
constexpr uint32_t kSyscallBit = 11;

// x86_64_level asks only with long mode set, which stands for SYSCALL.
bool stated(const CPU_PKG& pkg, const FEATURE_BIT& f) {
  if (f.leaf == kExt && f.reg == EDX && f.bit == kSyscallBit) return true;
  return feature_set(pkg, f);
}

}  // namespace

std::optional<int> x86_64_level(const CPU_PKG& pkg) {
  if (!feature_set(pkg, kLongMode)) return std::nullopt;
  int missing_from = 5;  // the lowest level with a feature the package lacks
  for (const LEVEL_BIT& b : kLevelBits)
    if (b.level < missing_from && !stated(pkg, b.bit)) missing_from = b.level;
  if (missing_from == 1) return std::nullopt;
  return missing_from - 1;
}

std::string x86_64_level_text(const CPU_PKG& pkg) {
  const std::optional<int> level = x86_64_level(pkg);
  return level ? "x86-64-v" + std::to_string(*level) : std::string("なし");
}
