// The text converters of the Linux host, through iconv.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "report/text_encoding.h"

namespace {

// Converts `in` (bytes) from one encoding to another; an unconvertible character becomes `fallback`
// in the target and conversion goes on after it.
std::string convert(const char* to, const char* from, const char* in, std::size_t size,
                    std::size_t from_unit, const std::string& fallback) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out;
  char buffer[4096];
  char* src = const_cast<char*>(in);
  std::size_t left = size;
  while (left > 0) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out += fallback;
      const std::size_t skip = std::min(left, from_unit);
      src += skip;
      left -= skip;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::u16string platform_utf8_to_utf16(std::string_view utf8) {
  const std::string bytes = convert("UTF-16LE", "UTF-8", utf8.data(), utf8.size(), 1, std::string("\xFD\xFF", 2));
  std::u16string out(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return out;
}

std::string platform_utf16_to_cp932(std::u16string_view utf16) {
  std::string bytes;
  bytes.reserve(utf16.size() * 2);
  for (const char16_t u : utf16) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return convert("CP932", "UTF-16LE", bytes.data(), bytes.size(), 2, "?");
}
