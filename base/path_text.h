// Paths as core text: UTF-8 on every platform, whatever the platform's narrow encoding is, so that a
// name such as 記録-é.raw means the same file on both hosts and reads the same in messages.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

inline std::string path_text(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

inline std::filesystem::path text_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
