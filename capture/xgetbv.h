// XCR0 as the processor the calling thread runs on reads it, for the live hosts.
#pragma once

#include <cpuid.h>

#include <cstdint>
#include <optional>

// XGETBV with ECX = 0, only where leaf 1 ECX bit 27 (OSXSAVE) says the operating system enabled it:
// without it the instruction faults.
inline std::optional<uint64_t> xgetbv_xcr0() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || ((ecx >> 27) & 1) == 0) return std::nullopt;
  uint32_t low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return uint64_t{high} << 32 | low;
}
