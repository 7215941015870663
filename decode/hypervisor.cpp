#include "decode/hypervisor.h"

#include <cstring>

std::optional<std::string> hypervisor_signature(const CPU_PKG& pkg) {
  const REG32* r = pkg.find_leaf_row(0x40000000u, 0);
  if (r == nullptr) return std::nullopt;
  char bytes[12];
  std::memcpy(bytes, &r->ebx, 4);
  std::memcpy(bytes + 4, &r->ecx, 4);
  std::memcpy(bytes + 8, &r->edx, 4);
  std::string text;
  for (const char c : bytes) {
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
