#include "decode/os_state.h"

#include <cstring>

namespace {

// XCR0's bits as the Intel SDM (Vol. 1, 13.1 "XSAVE-supported features and state-component
// bitmaps") and the AMD APM (Vol. 2, 11.5.2) name the state components they enable.
constexpr const char* kComponents[] = {"x87", "SSE", "AVX", "BNDREGS", "BNDCSR", "opmask", "ZMM_Hi256", "Hi16_ZMM",
                                       nullptr, "PKRU", nullptr, "CET_U", nullptr, nullptr, nullptr, nullptr,
                                       nullptr, "XTILECFG", "XTILEDATA", "APX"};

constexpr uint64_t kAvx = 1u << 1 | 1u << 2;
constexpr uint64_t kAvx512 = kAvx | 1u << 5 | 1u << 6 | 1u << 7;

bool starts(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

}  // namespace

std::string xcr0_components(uint64_t xcr0) {
  std::string names;
  for (unsigned b = 0; b < 64; ++b) {
    if (((xcr0 >> b) & 1) == 0) continue;
    if (!names.empty()) names += ' ';
    const char* name = b < std::size(kComponents) ? kComponents[b] : nullptr;
    names += name != nullptr ? std::string(name) : "bit " + std::to_string(b);
  }
  return names;
}

uint64_t xcr0_needed(const char* name) {
  if (name == nullptr) return 0;
  if (starts(name, "avx512")) return kAvx512;
  if (starts(name, "avx") || std::strcmp(name, "fma") == 0 || std::strcmp(name, "f16c") == 0) return kAvx;
  if (starts(name, "amx")) return 1u << 17 | 1u << 18;
  if (std::strcmp(name, "mpx") == 0) return 1u << 3 | 1u << 4;
  if (std::strcmp(name, "apx_f") == 0) return 1u << 19;
  return 0;
}
