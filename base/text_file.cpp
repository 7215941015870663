#include "base/text_file.h"

#include <system_error>

#include "base/text_format.h"

std::filesystem::path temporary_path_of(const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  return temporary;
}

bool OutputFiles::prepare() {
  std::error_code error;
  std::filesystem::create_directory(dir_, error);
  if (std::filesystem::is_directory(dir_, error)) return true;
  failures_.push_back(strf("ディレクトリを作成できません: %s", path_text(dir_).c_str()));
  return false;
}

bool OutputFiles::write(const std::string& name, std::string_view text) {
  std::string bytes;
  if (!encode_file(text, encoding_, bytes)) return fail(name, "文字コードを変換できません");
  return store(name, bytes);
}

bool OutputFiles::write_utf8(const std::string& name, std::string_view utf8) { return store(name, utf8); }

bool OutputFiles::store(const std::string& name, std::string_view bytes) {
  const std::filesystem::path path = path_of(name);
  std::string reason;
  if (!platform_replace_file(path, bytes, reason)) return fail(name, reason);
  written_.push_back(path_text(path));
  return true;
}

bool OutputFiles::fail(const std::string& name, const std::string& reason) {
  failures_.push_back(strf("ファイルを書き込めません: %s (%s)", path_text(path_of(name)).c_str(), reason.c_str()));
  return false;
}
