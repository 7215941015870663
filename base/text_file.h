// The output directory and its text files.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/path_text.h"
#include "base/text_encoding.h"

// Writes whole files into one directory in one encoding, and keeps a message for each failure so that
// the run can report it and end with a non-zero status while every other file is still written.
class OutputFiles {
 public:
  OutputFiles(std::filesystem::path dir, Encoding encoding, const Files& files)
      : dir_(std::move(dir)), encoding_(encoding), files_(files) {}

  // Creates the directory when missing; false (with a failure kept, and why) when it cannot be made.
  bool prepare();
  // Replaces `name` in the directory with `text` encoded, through Files::replace; false (with a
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
  const Files& files_;
  std::vector<std::string> failures_;
  std::vector<std::string> written_;
  std::set<std::filesystem::path> cleared_;  // directories cleared of killed runs' temporary files
};

// Temporary names are "NAME.leafscope-H<process id>-<16 hex digits>.tmp": H is the host that made it
// (Files::temporary_host, 'l' Linux, 'w' Windows), the random digits keep two attempts of one process
// apart. NAME is the file's own name, cut short where the whole would pass the 255 units a folder
// entry holds, so that every name the file system takes can be written. A writer holds its temporary
// file open (locked) for as long as the name exists, so an unlocked one is a killed run's leftover
// whatever its process id says now (ids are reused, and Wine's are not Linux's).
std::filesystem::path temporary_path_of(const std::filesystem::path& path, const Files& files);
// The host letter of a temporary name of that form, or 0 for any other name.
char temporary_host_of(const std::filesystem::path& filename);
// Removes what killed runs left in `dir`: this host's temporary files that no writer holds
// (Files::remove_abandoned), and the other host's, whose locks this one cannot see, once an hour old.
void clear_abandoned_temporaries(const std::filesystem::path& dir, const Files& files);
