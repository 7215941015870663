#include "report/text_file.h"

#include <system_error>

#include "report/text_format.h"

namespace {

// Paths in messages are core text (UTF-8) on every host.
std::string text_of(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace

std::filesystem::path temporary_path_of(const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  return temporary;
}

bool OutputFiles::prepare() {
  std::error_code error;
  std::filesystem::create_directory(dir_, error);
  if (std::filesystem::is_directory(dir_, error)) return true;
  failures_.push_back(strf("ディレクトリを作成できません: %s", text_of(dir_).c_str()));
  return false;
}

bool OutputFiles::write(const std::string& name, std::string_view text) {
  const std::filesystem::path path = path_of(name);
  std::string bytes, reason;
  if (!encode_file(text, encoding_, bytes)) {
    reason = "文字コードを変換できません";
  } else if (platform_replace_file(path, bytes, reason)) {
    written_.push_back(text_of(path));
    return true;
  }
  failures_.push_back(strf("ファイルを書き込めません: %s (%s)", text_of(path).c_str(), reason.c_str()));
  return false;
}
