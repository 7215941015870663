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

// The level programs can use here: x86_64_level held back where the operating system leaves a state
// off in XCR0 (v3 needs SSE and AVX state, v4 also opmask, ZMM_Hi256 and Hi16_ZMM state), as glibc's
// loader holds it back; none where XCR0 is not known (pkg.xcr0) or the package has no level.
std::optional<int> usable_x86_64_level(const CPU_PKG& pkg);

// "x86-64-v3", or "なし" ("none") where the package has no level, in `lang`.
std::string x86_64_level_text(const CPU_PKG& pkg, Lang lang = file_language());
