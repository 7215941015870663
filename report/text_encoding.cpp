#include "report/text_encoding.h"

#include <algorithm>

#include "report/text_format.h"

namespace {

bool is_brand_byte(char32_t cp) { return cp >= kBrandByteBase + 0x80 && cp <= kBrandByteBase + 0xFF; }

// Calls `unit` with every UTF-16 code unit of `text`, in order: brand escapes as the byte's number, a
// malformed, overlong or surrogate sequence as U+FFFD, and "\n" as CR LF when `crlf` is set.
template <bool crlf, typename Unit>
void utf16_units(std::string_view text, Unit unit) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if (crlf && lead == '\n') unit(u'\r');
      unit(static_cast<char16_t>(lead));
      ++i;
      continue;
    }
    const std::size_t at = i;
    char32_t cp = next_code_point(text, i);
    const std::size_t length = i - at;
    if (is_brand_byte(cp)) {
      unit(static_cast<char16_t>(cp - kBrandByteBase));
      continue;
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x10000) {
      unit(static_cast<char16_t>(cp));
    } else {
      unit(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      unit(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
}

// Code page 932 of `text` appended to `out`: brand escapes as their bytes, every other run through the
// platform converter.
bool append_cp932(std::string_view text, std::string& out) {
  std::u16string run;
  bool ok = true;
  auto flush = [&] {
    if (run.empty()) return;
    std::string piece;
    ok = platform_utf16_to_cp932(run, piece) && ok;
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

}  // namespace

std::u16string to_wide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  utf16_units<false>(text, [&](char16_t u) { out += u; });
  return out;
}

std::string to_cp932(std::string_view text) {
  std::string out;
  append_cp932(text, out);
  return out;
}

bool encode_file(std::string_view text, Encoding encoding, std::string& bytes) {
  bytes.clear();
  if (encoding == Encoding::mbcs) {
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    return append_cp932(crlf, bytes);
  }
  // Every input byte gives at most one code unit, a "\n" two (CR LF), so the bytes are written through
  // a pointer into room made once, then cut to length.
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  bytes.resize(2 + 2 * (text.size() + lines));
  char* out = bytes.data();
  *out++ = '\xFF';
  *out++ = '\xFE';
  utf16_units<true>(text, [&out](char16_t u) {
    *out++ = static_cast<char>(u & 0xFF);
    *out++ = static_cast<char>(u >> 8);
  });
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return true;
}

std::string file_bytes(std::string_view text, Encoding encoding) {
  std::string bytes;
  return encode_file(text, encoding, bytes) ? bytes : std::string();
}
