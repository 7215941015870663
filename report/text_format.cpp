/*
 * Builds text in std::string: printf-style pieces are appended in place, and code points are
 * converted to and from UTF-8. The two variadic functions share one formatting helper, which
 * leaves the text already in the string untouched.
 */
#include "report/text_format.h"

#include <cstdarg>
#include <cstdio>

#include "capture/cpu_pkg.h"

namespace {

void vappendf(std::string& out, const char* format, va_list args) {
  // Formatted once into room at the end; only a piece longer than the room is formatted again.
  constexpr std::size_t kRoom = 256;
  va_list again;
  // The first vsnprintf uses up `args`, so a second pass needs its own copy.
  va_copy(again, args);
  const std::size_t start = out.size();
  out.resize(start + kRoom);
  // The extra byte is the string's own terminator position, so 256 characters fit in one pass and
  // 257 need the second.
  const int length = std::vsnprintf(out.data() + start, kRoom + 1, format, args);
  // A formatting error appends nothing: the string returns to its old length.
  if (length < 0) {
    out.resize(start);
  } else if (static_cast<std::size_t>(length) <= kRoom) {
    out.resize(start + static_cast<std::size_t>(length));
  } else {
    out.resize(start + static_cast<std::size_t>(length));
    std::vsnprintf(out.data() + start, static_cast<std::size_t>(length) + 1, format, again);
  }
  va_end(again);
}

}  // namespace

// Decodes one code point at `pos` and advances past it; a malformed byte reads as U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
  // `pos` must be inside the text. The lead byte is always consumed, so a caller's loop advances
  // even on malformed input.
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 && lead <= 0xEF ? 2
                  : lead >= 0xC2 && lead <= 0xDF ? 1 : -1;
  if (extra < 0 || pos + static_cast<std::size_t>(extra) > text.size()) return 0xFFFD;
  // Keeps the payload bits of the lead: E3 has two followers, the mask is 0F and 3 remains; 81 and
  // 82 then give 0xC1 and 0x3042.
  char32_t cp = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    // The offending byte is not consumed, so the next call reads it as a lead. Overlong three-byte
    // and four-byte forms and surrogates are not rejected here; utf16_units does that.
    if ((byte & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte & 0x3F);
    ++pos;
  }
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void appendf(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vappendf(out, format, args);
  va_end(args);
}

std::string strf(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  vappendf(out, format, args);
  va_end(args);
  return out;
}

void append_registers(std::string& out, const REG32& r) {
  appendf(out, "0x%.8x , 0x%.8x , 0x%.8x ,0x%.8x ", r.eax, r.ebx, r.ecx, r.edx);
}
