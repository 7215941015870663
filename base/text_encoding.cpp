#include "base/text_encoding.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/files.h"
#include "base/text_format.h"

namespace {

// The high bit of each of the eight bytes that is not ASCII or is "\n"; exact up to the first such
// byte (a borrow may mark bytes above it).
uint64_t special_bytes(uint64_t eight) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  const uint64_t newline = eight ^ (kOnes * '\n');
  return (eight | ((newline - kOnes) & ~newline)) & kHigh;
}

// Four bytes (the first lowest) as four little-endian UTF-16 code units.
uint64_t widen4(uint32_t four) {
  uint64_t t = four;
  t = (t | (t << 16)) & 0x0000FFFF0000FFFFu;
  return (t | (t << 8)) & 0x00FF00FF00FF00FFu;
}

bool is_brand_byte(char32_t cp) { return cp >= kBrandByteBase + 0x80 && cp <= kBrandByteBase + 0xFF; }

// The code point that the UTF-8 and wide files hold for the character at `i`, moving `i` past it: a
// brand escape as the byte's number, a malformed, overlong or surrogate sequence as U+FFFD.
char32_t file_code_point(std::string_view text, std::size_t& i) {
  const std::size_t at = i;
  const char32_t cp = next_code_point(text, i);
  const std::size_t length = i - at;
  if (is_brand_byte(cp)) return cp - kBrandByteBase;
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0xFFFD;
  return cp;
}

// Calls `unit` with the UTF-16 code units of the one character at `i` and moves `i` past it, as
// file_code_point reads it, with "\n" as CR LF when `crlf` is set.
template <bool crlf, typename Unit>
void next_units(std::string_view text, std::size_t& i, Unit unit) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    if (crlf && lead == '\n') unit(u'\r');
    unit(static_cast<char16_t>(lead));
    ++i;
    return;
  }
  const char32_t cp = file_code_point(text, i);
  if (cp < 0x10000) {
    unit(static_cast<char16_t>(cp));
  } else {
    unit(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
    unit(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
  }
}

// Calls `unit` with every UTF-16 code unit of `text`, in order, as next_units gives them.
template <bool crlf, typename Unit>
void utf16_units(std::string_view text, Unit unit) {
  std::size_t i = 0;
  while (i < text.size()) next_units<crlf>(text, i, unit);
}

// Code page 932 of `text` appended to `out`: brand escapes as their bytes, every other run through the
// platform converter.
bool append_cp932(std::string_view text, std::string& out, const Files& files) {
  std::u16string run;
  bool ok = true;
  auto flush = [&] {
    if (run.empty()) return;
    std::string piece;
    ok = files.utf16_to_cp932(run, piece) && ok;
    out += piece;
    run.clear();
  };
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    const char32_t cp = next_code_point(text, next);
    if (is_brand_byte(cp)) {
      flush();
      out += static_cast<char>(cp - kBrandByteBase);
    } else {
      utf16_units<false>(text.substr(i, next - i), [&](char16_t u) { run += u; });
    }
    i = next;
  }
  flush();
  return ok;
}

// The UTF-8 file form of `text` into `bytes`: runs of ASCII as they are, every other character as
// file_code_point reads it.
void utf8_file(std::string_view text, std::string& bytes) {
  bytes.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t ascii = i;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    bytes.append(text, i, ascii - i);
    i = ascii;
    if (i < text.size()) append_utf8(bytes, file_code_point(text, i));
  }
}

}  // namespace

std::optional<Encoding> encoding_named(std::string_view name) {
  for (const EncodingName& row : kEncodingNames)
    if (name == row.name) return row.encoding;
  return std::nullopt;
}

std::u16string to_wide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  utf16_units<false>(text, [&](char16_t u) { out += u; });
  return out;
}

std::string to_cp932(std::string_view text, const Files& files) {
  std::string out;
  append_cp932(text, out, files);
  return out;
}

bool encode_file(std::string_view text, Encoding encoding, std::string& bytes, const Files& files) {
  bytes.clear();
  if (encoding == Encoding::utf8) {
    utf8_file(text, bytes);
    return true;
  }
  if (encoding == Encoding::mbcs) {
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    return append_cp932(crlf, bytes, files);
  }
  // Every input byte gives at most two code units (a "\n" gives CR LF), so the bytes are written
  // through a pointer into room made once, then cut to length. Runs of ASCII without "\n", most of
  // every file, are widened eight bytes at a time.
  bytes.resize(2 + 4 * text.size());
  char* out = bytes.data();
  *out++ = '\xFF';
  *out++ = '\xFE';
  auto put = [&out](char16_t u) {
    *out++ = static_cast<char>(u & 0xFF);
    *out++ = static_cast<char>(u >> 8);
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if constexpr (std::endian::native == std::endian::little) {
      // All eight are widened, but only those before the first special byte are kept: the room
      // holds the rest until it is overwritten.
      while (i + 8 <= text.size()) {
        uint64_t eight;
        std::memcpy(&eight, text.data() + i, 8);
        const uint64_t low = widen4(static_cast<uint32_t>(eight)), high = widen4(static_cast<uint32_t>(eight >> 32));
        std::memcpy(out, &low, 8);
        std::memcpy(out + 8, &high, 8);
        const uint64_t special = special_bytes(eight);
        const auto plain = static_cast<std::size_t>(special == 0 ? 8 : std::countr_zero(special) / 8);
        out += 2 * plain;
        i += plain;
        if (plain < 8) break;
      }
      if (i == text.size()) break;
    }
    next_units<true>(text, i, put);  // a "\n", a character past ASCII, or the last few bytes
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return true;
}

std::string file_bytes(std::string_view text, Encoding encoding, const Files& files) {
  std::string bytes;
  return encode_file(text, encoding, bytes, files) ? bytes : std::string();
}
