// Whether a text is free of Japanese, for the tests of the English texts and runs.
#pragma once

#include <string>

#include "base/text_format.h"

// Whether the text holds a kana, a kanji or a full-width form (what English text never holds).
inline bool has_japanese(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = next_code_point(text, at);
    if ((c >= 0x3000 && c <= 0x9fff) || (c >= 0xff00 && c <= 0xffef)) return true;
  }
  return false;
}
