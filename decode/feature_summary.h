// The rows of the one-line feature summary: which feature of the feature table stands for which
// headline word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CPU_PKG;

// A headline feature: the feature table's short name of the bit that stands for it, and the word the
// summary shows.
struct FEATURE_BIT {
  const char* flag;
  const char* name;
};

// In summary order, ended by a row whose name is null.
extern const FEATURE_BIT feature_tbl[18];

// Whether the bit the feature table names `flag` is set as thread 0 answers its leaf; false for a leaf
// the processor does not report and for a name the table lacks.
bool feature_set(const CPU_PKG& pkg, const char* flag);

// The names of the headline features the package has, in summary order: the words of print_features.
std::vector<const char*> summary_features(const CPU_PKG& pkg);
// The one-line feature summary, e.g. "MMX SSE SSE2 ".
std::string print_features(const CPU_PKG& pkg);
