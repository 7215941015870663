#include "decode/hypervisor.h"


std::optional<std::string> hypervisor_signature(const CPU_PKG& pkg) {
  const REG32* r = pkg.find_leaf_row(0x40000000u, 0);
  if (r == nullptr) return std::nullopt;
  std::string text;
  for (const char c : register_bytes(r->ebx, r->ecx, r->edx)) {
    if (c == '\0') break;
    const auto byte = static_cast<unsigned char>(c);
    text += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return text;
}

std::optional<uint32_t> hypervisor_highest_leaf(const CPU_PKG& pkg) {
  const REG32* r = pkg.find_leaf_row(0x40000000u, 0);
  if (r == nullptr) return std::nullopt;
  return r->eax;
}
