// The host's side of the file seam: the writer, the folder and the identity of a file, the code page
// 932 converter. Each host builds it from its own source: the Linux host through the system calls and
// iconv, the Windows host through the Win32 calls and the system's code page tables.
#pragma once

#include <string>
#include <string_view>

#include "base/files.h"

class HostFiles final : public Files {
 public:
  bool replace(const std::filesystem::path& path, std::string_view bytes, std::string& reason) const override;
  void remove_abandoned(const std::filesystem::path& path) const override;
  bool create_folder(const std::filesystem::path& dir, std::string& reason) const override;
  std::optional<FileIdentity> identity(const std::filesystem::path& path) const override;
  std::unique_ptr<std::istream> open_for_reading(const std::filesystem::path& path, std::error_code& error,
                                                 Kind& kind) const override;
  bool utf16_to_cp932(std::u16string_view utf16, std::string& out) const override;
  std::string error_words(const std::error_code& error) const override;
  char temporary_host() const override;  // 'l' on Linux, 'w' on Windows
  unsigned long process_id() const override;
};

// The host's converters (iconv on Linux, the Win32 ones on Windows), for text without brand escapes:
// each converts the whole input into `out`; a character the target cannot hold becomes '?' (U+FFFD
// from UTF-8). False when the converter itself fails (cannot be opened, or reports an error): `out` is
// then incomplete. On Linux the UTF-16 one is the reference that the program's own encoder is tested
// against.
bool platform_utf8_to_utf16(std::string_view utf8, std::u16string& out);
bool platform_utf16_to_cp932(std::u16string_view utf16, std::string& out);
