// The text converters of the Linux host, through iconv. The program itself writes UTF-8 and UTF-16
// with its own encoders; these serve code page 932 and stand as the reference those are tested against.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "app/host_files.h"

namespace {

// Converts `in` (bytes) from one encoding to another into `out`; an unconvertible character becomes
// `fallback` in the target and conversion goes on after it. False when iconv cannot convert at all.
bool convert(const char* to, const char* from, const char* in, std::size_t size, std::size_t from_unit,
             const std::string& fallback, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char buffer[4096];
  char* src = const_cast<char*>(in);
  std::size_t left = size;
  bool ok = true;
  while (left > 0) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    if (errno != EILSEQ && errno != EINVAL) {
      ok = false;
      break;
    }
    out += fallback;
    const std::size_t skip = std::min(left, from_unit);
    src += skip;
    left -= skip;
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

bool platform_utf8_to_utf16(std::string_view utf8, std::u16string& out) {
  std::string bytes;
  const bool ok = convert("UTF-16LE", "UTF-8", utf8.data(), utf8.size(), 1, std::string("\xFD\xFF", 2), bytes);
  out.assign(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return ok;
}

bool platform_utf16_to_cp932(std::u16string_view utf16, std::string& out) {
  std::string bytes;
  bytes.reserve(utf16.size() * 2);
  for (const char16_t u : utf16) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  out.clear();
  return convert("CP932", "UTF-16LE", bytes.data(), bytes.size(), 2, "?", out);
}
