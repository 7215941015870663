// Core text at the Win32 edge: the build's character type, UTF-16 in the wide build and code page 932
// in the multibyte build.
#pragma once

#include <windows.h>

#include <string>

#include "base/files.h"
#include "base/text_encoding.h"

using tstring = std::basic_string<TCHAR>;

// The host's files, whose converter the multibyte build's texts go through: lent by the host before
// any dialog opens.
inline const Files*& dialog_files() {
  static const Files* files = nullptr;
  return files;
}

inline tstring to_tchar(const std::string& text) {
#ifdef UNICODE
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "the W functions take UTF-16");
  const std::u16string wide = to_wide(text);
  return tstring(wide.begin(), wide.end());
#else
  return to_cp932(text, *dialog_files());
#endif
}
