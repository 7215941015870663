// What the writer needs from the platform underneath, as capture needs `Machine`: each host hands
// its own to the program with the `Host`, and the writer's tests hand in one that fails on purpose.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// Which file a path names, whatever the name: two paths with the same identity are one file (Linux:
// the device and inode; Windows: the volume serial number and the file index).
struct FileIdentity {
  uint64_t volume = 0, index = 0;
  bool operator==(const FileIdentity&) const = default;
  auto operator<=>(const FileIdentity&) const = default;
};

class Files {
 public:
  virtual ~Files() = default;

  // Puts `bytes` at `path` as one complete new file: written first under a temporary name of this
  // run's own beside it (temporary_path_of), then moved into place, so that a failure at any step (a
  // full disk included) leaves the file that stood there whole and no partial or temporary file
  // behind, and runs side by side each put a whole file there (the last to move wins). A link to a
  // regular file is followed and the file it names is replaced so; a dangling link is replaced
  // itself. A character device or a FIFO (or a link to one) is written in place, as a shell
  // redirection writes it, opened without blocking (a FIFO without a reader is refused); a socket, a
  // block device or a directory is refused; none of these is ever replaced. On failure, false with
  // `reason` saying why, in Japanese.
  virtual bool replace(const std::filesystem::path& path, std::string_view bytes, std::string& reason) const = 0;
  // Removes the temporary file at `path` when no run holds it (a writer holds its own locked for as
  // long as it exists), and a link there (the link itself); a directory or a held file stays.
  virtual void remove_abandoned(const std::filesystem::path& path) const = 0;
  // Creates the folder `dir` when it is missing; false with `reason` when it is not there afterwards.
  virtual bool create_folder(const std::filesystem::path& dir, std::string& reason) const = 0;
  // The file or folder a path names, links followed; none when it cannot be found or opened.
  virtual std::optional<FileIdentity> identity(const std::filesystem::path& path) const = 0;
  // What stands at a path, as a reader opening it finds it.
  enum class Kind { regular, directory, fifo, device, socket, other };
  // Opens the file at `path` (links followed) for reading, never blocking, whatever was swapped in
  // after a look at its type: the stream, or null with `error` set when it cannot be opened, or with
  // `kind` saying what it is when it is no regular file (a FIFO would block a run for ever, a device
  // gives no end).
  virtual std::unique_ptr<std::istream> open_for_reading(const std::filesystem::path& path, std::error_code& error,
                                                         Kind& kind) const = 0;
  // The platform's converter of UTF-16 into code page 932, for text without brand escapes: a character
  // the code page lacks becomes '?'. False when the converter itself fails (`out` is then incomplete).
  virtual bool utf16_to_cp932(std::u16string_view utf16, std::string& out) const = 0;
  // A failure of the platform in words, in Japanese (the host's one table, shared with the readers).
  virtual std::string error_words(const std::error_code& error) const = 0;
  // The host's letter in temporary names ('l' Linux, 'w' Windows) and this process's id.
  virtual char temporary_host() const = 0;
  virtual unsigned long process_id() const = 0;
};
