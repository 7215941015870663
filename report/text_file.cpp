/*
 * Writes the output files of one directory. Text is encoded first while UTF-8 bytes pass
 * unchanged, then both take the same path to disk. Stored paths and failure messages collect in
 * two lists, beside the bool that tells the caller.
 */
#include "report/text_file.h"

#include <fstream>
#include <system_error>

#include "report/text_format.h"

namespace {

// A path as core text, whatever the platform's narrow encoding is.
std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

bool OutputFiles::prepare() {
  std::error_code error;
  std::filesystem::create_directory(dir_, error);
  // The state of the path decides, not the creation's own error, so a directory that already
  // exists is a success.
  if (std::filesystem::is_directory(dir_, error)) return true;
  failures_.push_back(strf("ディレクトリを作成できません: %s", dir_.string().c_str()));
  return false;
}

bool OutputFiles::write(const std::string& name, std::string_view text) {
  return store(name, file_bytes(text, encoding_));
}

bool OutputFiles::write_utf8(const std::string& name, std::string_view utf8) { return store(name, utf8); }

bool OutputFiles::store(const std::string& name, std::string_view bytes) {
  const std::filesystem::path path = path_of(name);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) {
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so an error that shows only then, such as a full disk, still
    // reaches the test below.
    file.close();
  }
  if (!file) {
    failures_.push_back(strf("ファイルを書き込めません: %s", utf8_of(path).c_str()));
    return false;
  }
  written_.push_back(utf8_of(path));
  return true;
}
