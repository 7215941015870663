// The file writer's Windows side: a temporary file of the run's own beside the target, moved over it.
// MoveFileEx replaces the directory entry, so the name holds either the old file or the new one, both
// whole, and a symbolic link at the name is replaced rather than written through.
//
// The writer keeps its temporary file open, shared for nothing but the move, until the move is done;
// another run's clean-up removes a temporary file only when it can open it alone, so never one that is
// being written.
//
// A device (NUL, CON) or a pipe at the name is no file to replace: it is written in place, as a
// redirection writes it.
#include <windows.h>

#include <fstream>
#include <string>

#include "app/host_files.h"
#include "base/catalogue.h"
#include "base/error_words.h"
#include "base/text_file.h"
#include "base/text_format.h"

namespace fs = std::filesystem;

namespace {

struct ErrorText {
  DWORD error;
  Text text;
};

// The errors a file write meets, in words; any other is said in the system's own words.
constexpr ErrorText kErrorTexts[] = {
    {ERROR_DISK_FULL, Text::error_no_space},
    {ERROR_HANDLE_DISK_FULL, Text::error_no_space},
    {ERROR_ACCESS_DENIED, Text::error_access_denied},
    {ERROR_SHARING_VIOLATION, Text::error_in_use_by_other},
    {ERROR_LOCK_VIOLATION, Text::error_in_use_by_other},
    {ERROR_WRITE_PROTECT, Text::error_write_protected},
    {ERROR_PATH_NOT_FOUND, Text::error_missing_folder},
    {ERROR_FILE_NOT_FOUND, Text::error_file_missing},
    {ERROR_FILENAME_EXCED_RANGE, Text::error_name_too_long},
    {ERROR_DIRECTORY, Text::error_folder_exists},
    {ERROR_FILE_EXISTS, Text::error_file_exists},
    {ERROR_ALREADY_EXISTS, Text::error_file_exists},
    {ERROR_INVALID_NAME, Text::error_bad_name},
    {ERROR_TOO_MANY_OPEN_FILES, Text::error_too_many_open},
    {ERROR_NOT_ENOUGH_MEMORY, Text::error_no_memory},
    {ERROR_OUTOFMEMORY, Text::error_no_memory},
    {ERROR_NOT_SAME_DEVICE, Text::error_other_drive},
};

std::string reason_of(DWORD error) {
  for (const ErrorText& row : kErrorTexts)
    if (row.error == error) return tr(row.text);
  wchar_t words[256];
  DWORD size = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, words,
                              sizeof words / sizeof words[0], nullptr);
  while (size > 0 && (words[size - 1] == L'\r' || words[size - 1] == L'\n' || words[size - 1] == L' ')) --size;
  char utf8[1024];
  const int length = size == 0 ? 0
                               : WideCharToMultiByte(CP_UTF8, 0, words, static_cast<int>(size), utf8,
                                                     static_cast<int>(sizeof utf8), nullptr, nullptr);
  if (length > 0) return trf(Text::error_system, std::string(utf8, static_cast<std::size_t>(length)).c_str());
  return trf(Text::error_unknown_system, std::to_string(static_cast<unsigned long>(error)).c_str());
}

// This run's temporary file beside `path`, open for writing and shared only for deletion (the move
// and the removal after a failure are deletions of the name); a name that is taken means another name.
HANDLE create_temporary(const Files& files, const fs::path& path, fs::path& temporary) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    temporary = temporary_path_of(path, files);
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD piece = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD done = 0;
    if (!WriteFile(file, bytes.data(), piece, &done, nullptr) || done == 0) {
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_HANDLE_DISK_FULL);
      return false;
    }
    bytes.remove_prefix(done);
  }
  return true;
}

// A reader that holds the old file open without sharing its deletion (most programs open files so)
// blocks the move for as long as it reads; the move is tried for about two seconds before it fails.
bool move_into_place(const wchar_t* temporary, const wchar_t* target) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(temporary, target, MOVEFILE_REPLACE_EXISTING)) return true;
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) ||
        attempt == 80)
      return false;
    Sleep(25);
  }
}

enum class Written { done, failed, not_special };

// Writes `bytes` in place into the device or pipe at `path`; `not_special` when the name holds a file
// (or a folder, or nothing that opens), which then goes the way of files.
Written write_in_place(const fs::path& path, std::string_view bytes, std::string& reason) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Written::not_special;
  const DWORD type = GetFileType(file);
  if (type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE) {
    CloseHandle(file);
    return Written::not_special;
  }
  const bool ok = write_all(file, bytes);
  if (!ok) reason = reason_of(GetLastError());
  CloseHandle(file);
  return ok ? Written::done : Written::failed;
}

}  // namespace

void HostFiles::remove_abandoned(const fs::path& path) const {
  // Opened alone, it has no writer; a link is opened itself, not what it points at.
  HANDLE file = CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  FILE_DISPOSITION_INFO remove{TRUE};
  SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
  CloseHandle(file);
}

bool HostFiles::replace(const fs::path& named, std::string_view bytes, std::string& reason) const {
  if (const Written written = write_in_place(named, bytes, reason); written != Written::not_special)
    return written == Written::done;
  // A link to a file is followed: the file it names is replaced, beside itself, and the link stays.
  fs::path path = named;
  if (const DWORD attributes = GetFileAttributesW(named.c_str());
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    std::error_code error;
    const fs::path file = fs::canonical(named, error);
    if (!error && fs::is_regular_file(file, error)) path = file;
  }
  const wchar_t* target = path.c_str();
  auto fail = [&](DWORD error) {
    reason = reason_of(error);
    return false;
  };
  // A clean-up of a run in another Wine prefix cannot see this run's handle and may remove the file
  // before the move; the file is then written again under another name.
  for (int attempt = 0;; ++attempt) {
    const DWORD attributes = GetFileAttributesW(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return fail(ERROR_DIRECTORY);

    fs::path temporary_path;
    HANDLE file = create_temporary(*this, path, temporary_path);
    if (file == INVALID_HANDLE_VALUE) return fail(GetLastError());
    const wchar_t* temporary = temporary_path.c_str();
    const bool whole = write_all(file, bytes);
    const bool moved = whole && move_into_place(temporary, target);
    const DWORD error = GetLastError();
    if (!moved) DeleteFileW(temporary);  // shared for deletion: gone once the handle closes
    CloseHandle(file);
    if (moved) return true;
    // The move refused for two seconds: a reader still holding the file is the likely cause.
    if (whole && error == ERROR_ACCESS_DENIED) {
      reason = reason_of(error) + tr(Text::error_maybe_open_elsewhere);
      return false;
    }
    if (error != ERROR_FILE_NOT_FOUND || attempt == 2) return fail(error);
  }
}

bool HostFiles::create_folder(const fs::path& dir, std::string& reason) const {
  if (CreateDirectoryW(dir.c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(dir.c_str());
  if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return true;
  reason = reason_of(error);
  return false;
}

std::optional<FileIdentity> HostFiles::identity(const fs::path& path) const {
  // Opened for nothing but its information, shared for everything; a folder needs backup semantics.
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

std::unique_ptr<std::istream> HostFiles::open_for_reading(const fs::path& path, std::error_code& error,
                                                          Kind& kind) const {
  // Windows has no FIFO at a file's name: the type, then the open, as the C++ library makes them.
  const fs::file_type type = fs::status(path, error).type();
  if (type == fs::file_type::not_found) error = std::make_error_code(std::errc::no_such_file_or_directory);
  if (error) return nullptr;
  kind = type == fs::file_type::regular     ? Kind::regular
         : type == fs::file_type::directory ? Kind::directory
         : type == fs::file_type::fifo      ? Kind::fifo
         : type == fs::file_type::character || type == fs::file_type::block ? Kind::device
         : type == fs::file_type::socket ? Kind::socket
                                         : Kind::other;
  if (kind != Kind::regular) return nullptr;
  errno = 0;
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (*file) return file;
  error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
  return nullptr;
}

bool HostFiles::utf16_to_cp932(std::u16string_view utf16, std::string& out) const {
  return platform_utf16_to_cp932(utf16, out);
}

std::string HostFiles::error_words(const std::error_code& error) const {
  // The system's own codes have the Win32 table; the C library's (the readers') the shared one.
  if (error.category() == std::system_category()) return reason_of(static_cast<DWORD>(error.value()));
  return ::error_words(error);
}

unsigned long HostFiles::process_id() const { return GetCurrentProcessId(); }

char HostFiles::temporary_host() const { return 'w'; }
