// The text converters of the Windows host, through the system's own code page tables.
#include <windows.h>

#include <climits>
#include <string>

#include "app/host_files.h"

namespace {

// The converters take int lengths; longer texts go through in pieces cut between characters.
constexpr std::size_t kPiece = INT_MAX / 4;

}  // namespace

bool platform_utf8_to_utf16(std::string_view utf8, std::u16string& out) {
  out.clear();
  while (!utf8.empty()) {
    std::size_t take = utf8.size();
    if (take > kPiece) {
      take = kPiece;
      while (take > 1 && (static_cast<unsigned char>(utf8[take]) & 0xC0) == 0x80) --take;  // not mid-sequence
    }
    const int in = static_cast<int>(take);
    // Flags 0: a malformed sequence becomes U+FFFD and conversion goes on. A 0 for text that is not
    // empty is the converter's own failure.
    const int need = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in, nullptr, 0);
    if (need <= 0) return false;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(need));
    if (MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in, reinterpret_cast<wchar_t*>(out.data() + at), need) != need)
      return false;
    utf8.remove_prefix(take);
  }
  return true;
}

bool platform_utf16_to_cp932(std::u16string_view utf16, std::string& out) {
  out.clear();
  while (!utf16.empty()) {
    std::size_t take = utf16.size();
    if (take > kPiece) {
      take = kPiece;
      if (utf16[take - 1] >= 0xD800 && utf16[take - 1] <= 0xDBFF) --take;  // keep a surrogate pair whole
    }
    const int in = static_cast<int>(take);
    const auto* wide = reinterpret_cast<const wchar_t*>(utf16.data());
    // No best fit: a character that code page 932 lacks becomes '?', never a look-alike.
    const int need = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide, in, nullptr, 0, "?", nullptr);
    if (need <= 0) return false;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(need));
    if (WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide, in, out.data() + at, need, "?", nullptr) != need)
      return false;
    utf16.remove_prefix(take);
  }
  return true;
}
