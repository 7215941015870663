#include "report/text_file.h"

#include <fstream>
#include <system_error>

#include "report/text_format.h"

bool OutputFiles::prepare() {
  std::error_code error;
  std::filesystem::create_directory(dir_, error);
  if (std::filesystem::is_directory(dir_, error)) return true;
  failures_.push_back(strf("ディレクトリを作成できません: %s", dir_.string().c_str()));
  return false;
}

bool OutputFiles::write(const std::string& name, std::string_view text) {
  const std::filesystem::path path = path_of(name);
  const std::string bytes = file_bytes(text, encoding_);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) {
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
  }
  if (!file) {
    failures_.push_back(strf("ファイルを書き込めません: %s", path.string().c_str()));
    return false;
  }
  written_.push_back(path.string());
  return true;
}
