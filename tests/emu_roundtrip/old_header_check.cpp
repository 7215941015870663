// A header written before packages had a general table still builds its structure and replays:
// the general table stays empty and the lookups answer from the sub-leaf tables as before.
//
//   compiled with -DEMU_HEADER="\"path/of/header.h\"";  run without arguments; exit status 0 or 1
#include <cstdio>

#include "capture/cpu_pkg.h"
#include EMU_HEADER

int main() {
  int differences = 0;
  auto differ = [&differences](const char* what) {
    std::printf("differs: %s\n", what);
    ++differences;
  };
  {
    const CPU_EMU_CLASS emu;
    if (emu.leaf_tbl != nullptr || emu.leaf_max != 0) differ("the general table is not empty");
    REG32 r;
    for (uint32_t s = 0; s < emu.cpuid4_max; ++s) {
      emu.cpuidex_get(0, r, 4, s);
      if (!(r == emu.cpuid4_tbl[s])) differ("leaf 4 sub-leaf");
    }
    emu.cpuidex_get(0, r, 4, emu.cpuid4_max);
    if (!(r == REG32{})) differ("leaf 4 past its table");
    emu.cpuid_get(0, r, 0x40000000u);
    if (!(r == REG32{})) differ("the hypervisor leaf of a header without one");
    emu.cpuid_get(0, r, 0x80000000u);
    if (emu.cpuid80000000_max > 0 && !(r == emu.cpuid80000000_tbl[0])) differ("leaf 80000000h");
  }
  if (differences == 0) std::printf("the header replays without a general table\n");
  return differences == 0 ? 0 : 1;
}
