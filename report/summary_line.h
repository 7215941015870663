// The summary file: a heading and one comma-separated line for a package.
#pragma once

#include <string>

#include "capture/cpu_pkg.h"

extern const char* const kSummaryHeading;  // ends in "\n"
// The data line of a package, without a line end.
std::string print_summary(const CPU_PKG& pkg);
