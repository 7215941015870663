// The file tag: the stem of every output file name, made from a brand string.
#pragma once

#include <string>

#include "capture/cpu_pkg.h"

// The tag of a brand in the classic "Vendor(R) Series(TM) ... CPU ... @ 3.40GHz" form, exactly as
// the tag rule gives it ("Core_i7-4770_3400MHz", "Gen_Intel(R)_Core(TM)_i7-11700KF_3600MHz"), before
// any file-name safety; empty for a brand outside that form.
std::string classic_tag(const std::string& brand);
// The tag of a brand string (its bytes up to a NUL or the end), safe as a file name stem: the classic
// tag wherever it is one, changed only where a file name on Windows or Linux could not hold it; other
// brands give their words without marks and filler. May be empty for an empty brand.
std::string make_tag(const std::string& brand);
// The tag of a package as file names use it: never empty, and short enough that every output name
// fits in any file system's limit.
std::string package_tag(const CPU_PKG& pkg);

constexpr std::size_t kTagMax = 63;  // the tag buffer's 64 characters, less its terminator
