// Emulation headers: C++ source that rebuilds a captured package on top of CPU_PKG.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "capture/cpu_sys.h"
#include "base/text_file.h"

// The header text of one package, named after `tag`.
std::string print_emu(const CPU_PKG& pkg, const std::string& tag);
struct EmuHeader {
  const CPU_PKG* pkg;
  std::string tag;   // the start-up sequence's file tag of that package
  std::string name;  // "<tag>_emu.h"
};
// The headers a run writes: one for every package that differs from the package before it, each
// named by `tag_of`.
std::vector<EmuHeader> emu_headers(const CPU_SYS& sys, const std::function<std::string(const CPU_PKG&)>& tag_of);
// Writes those headers.
void write_emu(const CPU_SYS& sys, OutputFiles& files, const std::function<std::string(const CPU_PKG&)>& tag_of);
