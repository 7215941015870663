/*
 * Builds text by appending to a caller's string, with no state kept between calls. The
 * printf-style functions share one formatter, while the hex, decimal and register writers place
 * digits straight into small arrays. The last concern is UTF-8 itself, one function reading a code
 * point and another writing one.
 */
#include "base/text_format.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>

namespace {

void vappendf(std::string& out, const char* format, va_list args) {
  // Formatted once into room on the stack; only a piece longer than the room is formatted again, in
  // place at the end of `out`.
  char room[256];
  // The first formatting uses up `args`, so a second one needs its own copy, taken beforehand.
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(room, sizeof room, format, args);
  // The length leaves out the closing NUL: 255 characters fit the room, 256 take the second path.
  // A negative length, a formatting error, appends nothing.
  if (length >= 0 && static_cast<std::size_t>(length) < sizeof room) {
    out.append(room, static_cast<std::size_t>(length));
  } else if (length >= 0) {
    const std::size_t start = out.size();
    // This may move the string's storage, so no argument may point into `out`.
    out.resize(start + static_cast<std::size_t>(length));
    std::vsnprintf(out.data() + start, static_cast<std::size_t>(length) + 1, format, again);
  }
  va_end(again);
}

// Writes the `digits` lowest hex digits of `value` just before `end`.
void put_hex(char* end, uint32_t value, int digits) {
  // Digits are laid from the right: 0x1f with four digits gives "001f". The caller must have that
  // much room before `end`.
  for (int i = 0; i < digits; ++i, value >>= 4) *--end = "0123456789abcdef"[value & 0xF];
}

}  // namespace

// Decodes one code point at `pos` and advances past it; a malformed byte reads as U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
  // `pos` must be inside the text; there is no check for the end.
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 && lead <= 0xEF ? 2
                  : lead >= 0xC2 && lead <= 0xDF ? 1 : -1;
  // Only the lead byte has been consumed here, so a sequence cut off by the end of the text costs
  // one byte a call.
  if (extra < 0 || pos + static_cast<std::size_t>(extra) > text.size()) return 0xFFFD;
  // The mask keeps the lead's payload: five, four or three bits for one, two or three following
  // bytes. E3 81 82 goes 3, 0xC1, 0x3042.
  char32_t cp = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    // The offending byte is not consumed, so the next call starts on it: E3 81 41 yields U+FFFD
    // and then "A". Overlong and surrogate forms do get through, and `file_code_point` filters
    // them.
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

void append_hex(std::string& out, uint32_t value, int digits) {
  // Zero still takes one digit, and the limit of 8 is tested first because a shift by 32 would be
  // undefined. For 0x1a3 with `digits` 8, the width is 3 and five zeros go in front; a value wider
  // than `digits` is never cut.
  int width = 1;
  while (width < 8 && (value >> (4 * width)) != 0) ++width;
  if (digits > width) out.append(static_cast<std::size_t>(digits - width), '0');
  char text[8];
  put_hex(text + width, value, width);
  out.append(text, static_cast<std::size_t>(width));
}

void append_decimal(std::string& out, int value, int width, char pad) {
  char text[16];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  (void)error;  // an int always fits
  const auto length = static_cast<int>(end - text);
  // A minus sign counts towards the width, and a longer number is written whole.
  if (width > length) out.append(static_cast<std::size_t>(width - length), pad);
  out.append(text, static_cast<std::size_t>(length));
}

void append_registers(std::string& out, uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx) {
  // "0x%.8x , 0x%.8x , 0x%.8x ,0x%.8x "
  char text[] = "0x________ , 0x________ , 0x________ ,0x________ ";
  // Each offset is the end of one eight-digit gap in the template. The last is 12 past its
  // neighbour, not 13, because its separator lacks the second space.
  put_hex(text + 10, eax, 8);
  put_hex(text + 23, ebx, 8);
  put_hex(text + 36, ecx, 8);
  put_hex(text + 48, edx, 8);
  out.append(text, sizeof text - 1);
}
