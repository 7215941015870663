// The rows of the one-line feature summary: which CPUID bit stands for which headline feature.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CPU_PKG;

struct FEATURE_BIT {
  uint32_t leaf;
  uint32_t reg;  // 0 EAX, 1 EBX, 2 ECX, 3 EDX
  uint32_t bit;
  const char* name;
};

// In summary order, ended by a row whose name is null.
extern const FEATURE_BIT feature_tbl[18];

// Whether the bit is set as thread 0 answers its leaf; false for a leaf the processor does not report.
bool feature_set(const CPU_PKG& pkg, const FEATURE_BIT& f);

// The names of the headline features the package has, in summary order: the words of print_features.
std::vector<const char*> summary_features(const CPU_PKG& pkg);
// The one-line feature summary, e.g. "MMX SSE SSE2 ".
std::string print_features(const CPU_PKG& pkg);
