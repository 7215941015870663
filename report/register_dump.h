// The first half of the report: the package list and every captured register, undecoded.
#pragma once

#include <string>

#include "capture/cpu_sys.h"

// Appended to `out` as core text.
void print_dump(const CPU_SYS& sys, std::string& out);
