// The file writer's Windows side: a temporary file beside the target, moved over it. MoveFileEx
// replaces the directory entry, so the name holds either the old file or the new one, both whole, and
// a symbolic link at the name is replaced rather than written through.
#include <windows.h>

#include <string>

#include "base/text_file.h"
#include "base/text_format.h"

namespace {

std::string reason_of(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "空き容量がありません";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "アクセスが拒否されました";
    case ERROR_WRITE_PROTECT: return "書き込み禁止です";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND: return "ディレクトリがありません";
    case ERROR_FILENAME_EXCED_RANGE: return "名前が長すぎます";
    case ERROR_DIRECTORY:
    case ERROR_ALREADY_EXISTS: return "同じ名前のディレクトリがあります";
    default: return strf("エラー番号 %lu", static_cast<unsigned long>(error));
  }
}

// Creates the temporary file; one left behind by a run that was killed is removed first.
HANDLE create_temporary(const wchar_t* temporary) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS || attempt > 0) return file;
    if (!DeleteFileW(temporary)) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool platform_replace_file(const std::filesystem::path& path, std::string_view bytes, std::string& reason) {
  const std::filesystem::path temporary_path = temporary_path_of(path);
  const wchar_t* target = path.c_str();
  const wchar_t* temporary = temporary_path.c_str();
  auto fail = [&](DWORD error, bool remove) {
    if (remove) DeleteFileW(temporary);
    reason = reason_of(error);
    return false;
  };

  const DWORD attributes = GetFileAttributesW(target);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return fail(ERROR_DIRECTORY, false);

  HANDLE file = create_temporary(temporary);
  if (file == INVALID_HANDLE_VALUE) return fail(GetLastError(), false);
  while (!bytes.empty()) {
    const DWORD piece = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD done = 0;
    if (!WriteFile(file, bytes.data(), piece, &done, nullptr) || done == 0) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      return fail(error == ERROR_SUCCESS ? ERROR_HANDLE_DISK_FULL : error, true);
    }
    bytes.remove_prefix(done);
  }
  if (!CloseHandle(file)) return fail(GetLastError(), true);
  if (!MoveFileExW(temporary, target, MOVEFILE_REPLACE_EXISTING)) return fail(GetLastError(), true);
  return true;
}
