// The output directory and its text files.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/path_text.h"
#include "base/text_encoding.h"

// Writes whole files into one directory in one encoding, and keeps a message for each failure so that
// the run can report it and end with a non-zero status while every other file is still written.
class OutputFiles {
 public:
  OutputFiles(std::filesystem::path dir, Encoding encoding) : dir_(std::move(dir)), encoding_(encoding) {}

  // Creates the directory when missing; false (with a failure kept) when it cannot be made.
  bool prepare();
  // Replaces `name` in the directory with `text` encoded, through platform_replace_file; false (with a
  // failure kept) when the text cannot be encoded or the file cannot be written, and then whatever
  // stood at `name` before is still there, whole.
  bool write(const std::string& name, std::string_view text);
  // The same for text that is already UTF-8 and keeps its "\n" (the JSON): stored byte for byte.
  bool write_utf8(const std::string& name, std::string_view utf8);

  // `name` is core text (UTF-8) on every platform; it may hold folders, or be a whole path.
  std::filesystem::path path_of(const std::string& name) const {
    return dir_ / text_path(name);
  }
  Encoding encoding() const { return encoding_; }
  const std::vector<std::string>& failures() const { return failures_; }
  const std::vector<std::string>& written() const { return written_; }

 private:
  bool store(const std::string& name, std::string_view bytes);
  bool fail(const std::string& name, const std::string& reason);  // keeps the failure; false

  std::filesystem::path dir_;
  Encoding encoding_;
  std::vector<std::string> failures_;
  std::vector<std::string> written_;
  std::set<std::filesystem::path> cleared_;  // directories cleared of killed runs' temporary files
};

// The platform's side of the writer (each host's platform library). Puts `bytes` at `path` as one
// complete new file: written first under a temporary name of this run's own beside it, then moved into
// place, so that a failure at any step (a full disk included) leaves the file that stood at `path` whole
// and no partial or temporary file behind, and runs side by side each put a whole file there (the last
// to move wins). A symlink or other entry at `path` is replaced, never followed; a directory there is a
// failure. Durability against power loss is not sought (no flush), as for any ordinary write. On
// failure, false with `reason` saying why, in Japanese.
bool platform_replace_file(const std::filesystem::path& path, std::string_view bytes, std::string& reason);

// Temporary names are "NAME.leafscope-H<process id>-<16 hex digits>.tmp": H is the host that made it
// (kTemporaryHost, 'l' Linux, 'w' Windows), the random digits keep two attempts of one process apart.
// A writer holds its temporary file open (locked) for as long as the name exists, so an unlocked one is
// a killed run's leftover whatever its process id says now (ids are reused, and Wine's are not Linux's).
std::filesystem::path temporary_path_of(const std::filesystem::path& path);
// The host letter of a temporary name of that form, or 0 for any other name.
char temporary_host_of(const std::filesystem::path& filename);
// Removes what killed runs left in `dir`: this host's temporary files that no writer holds
// (platform_remove_abandoned), and the other host's, whose locks this one cannot see, once an hour old.
void clear_abandoned_temporaries(const std::filesystem::path& dir);

extern const char kTemporaryHost;
unsigned long platform_process_id();
// Removes the temporary file at `path` when no run holds it open, and a link there (the link itself);
// a directory or a held file stays.
void platform_remove_abandoned(const std::filesystem::path& path);
