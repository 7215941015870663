#include "report/text_encoding.h"

#include "report/text_format.h"

namespace {

bool is_brand_byte(char32_t cp) { return cp >= kBrandByteBase + 0x80 && cp <= kBrandByteBase + 0xFF; }

// Calls `plain` for every run of ordinary text and `byte` for every brand escape, in order.
template <typename Plain, typename Byte>
void split_brand_bytes(std::string_view text, Plain plain, Byte byte) {
  std::size_t run = 0, i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    const char32_t cp = next_code_point(text, i);
    if (!is_brand_byte(cp)) continue;
    if (at > run) plain(text.substr(run, at - run));
    byte(static_cast<unsigned char>(cp - kBrandByteBase));
    run = i;
  }
  if (run < text.size()) plain(text.substr(run));
}

}  // namespace

std::u16string to_wide(std::string_view text) {
  std::u16string out;
  split_brand_bytes(
      text, [&](std::string_view run) { out += platform_utf8_to_utf16(run); },
      [&](unsigned char b) { out += static_cast<char16_t>(b); });
  return out;
}

std::string to_cp932(std::string_view text) {
  std::string out;
  split_brand_bytes(
      text, [&](std::string_view run) { out += platform_utf16_to_cp932(platform_utf8_to_utf16(run)); },
      [&](unsigned char b) { out += static_cast<char>(b); });
  return out;
}

std::string file_bytes(std::string_view text, Encoding encoding) {
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  if (encoding == Encoding::mbcs) return to_cp932(crlf);
  const std::u16string wide = to_wide(crlf);
  std::string out = "\xFF\xFE";
  out.reserve(2 + wide.size() * 2);
  for (const char16_t u : wide) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}
