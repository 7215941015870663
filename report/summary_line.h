// The summary file: a heading and one comma-separated line for a package.
#pragma once

#include <string>

#include "base/catalogue.h"
#include "capture/cpu_pkg.h"

extern const char* const kSummaryHeading;  // in Japanese, as every stored file has it; ends in "\n"
// The heading in the files' language (tr_file), ending in "\n".
inline const char* summary_heading() { return tr_file(Text::summary_heading); }
// The data line of a package, without a line end.
std::string print_summary(const CPU_PKG& pkg);
