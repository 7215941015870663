#include "base/brand_text.h"

std::string brand_bytes_to_text(const char* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && bytes[i] != '\0'; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      text += static_cast<char>(byte);
      continue;
    }
    // U+F780..U+F7FF in UTF-8: EF, then 9E or 9F, then the low six bits.
    const char32_t cp = kBrandByteBase + byte;
    text += static_cast<char>(0xE0 | (cp >> 12));
    text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return text;
}
