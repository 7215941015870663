// The file tag: the stem of every output file name, made from a brand string.
#pragma once

#include <string>

#include "capture/cpu_pkg.h"

// The tag of a brand string (its bytes up to a NUL or the end). Brands of the classic
// "Vendor(R) Series(TM) ... CPU ... @ 3.40GHz" form give "Series_Model_3400MHz"; other brands give
// their words without marks and filler. May be empty for an empty brand.
std::string make_tag(const std::string& brand);
// The tag of a package as file names use it: never empty, only characters that are safe in a file
// name and in an identifier stem ([A-Za-z0-9._-]), and short enough that every output path fits.
std::string package_tag(const CPU_PKG& pkg);

constexpr std::size_t kTagMax = 41;  // "cpuid\" + tag + "__NNNN_cpuid.txt" stays within 63 characters
