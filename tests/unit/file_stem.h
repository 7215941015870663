// What the tests take for a safe file name stem, written apart from the tag code it checks.
#pragma once

#include <string>
#include <string_view>

#include "app/make_tag.h"

// A stem that Windows and Linux both take as one plain file name, with no way out of its folder.
inline bool safe_file_stem(const std::string& tag) {
  if (tag.empty() || tag.size() > kTagMax || tag.find("..") != std::string::npos) return false;
  if (tag.front() == '.' || tag.front() == '-' || tag.back() == '.' || tag.back() == ' ') return false;
  for (const char c : tag) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  return true;
}
