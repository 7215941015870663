// The x86-64 micro-architecture level of a package, as the x86-64 psABI defines the levels.
#pragma once

#include <optional>
#include <string>

#include "base/catalogue.h"
#include "capture/cpu_pkg.h"

// The highest level from 1 to 4 whose features, and those of every level below it, the package's
// registers state; none without long mode (80000001h EDX bit 29) or without every feature of level 1.
// Each feature counts as CPUID states it: OSXSAVE is the one bit that tells what the operating system
// enabled, and the state components of XCR0 are not asked for (a recording cannot hold them).
std::optional<int> x86_64_level(const CPU_PKG& pkg);

// "x86-64-v3", or "なし" ("none") where the package has no level, in `lang`.
std::string x86_64_level_text(const CPU_PKG& pkg, Lang lang = file_language());
