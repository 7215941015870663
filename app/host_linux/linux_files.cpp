// The file writer's Linux side: a temporary file of the run's own beside the target, swapped into
// place.
//
// The swap is renameat2(RENAME_EXCHANGE) and then the removal of the old file under the temporary
// name: at every moment the name holds one complete file, and, unlike a rename over an existing file
// or an O_TRUNC open, ext4 does not flush the new data before returning (about a third of the time
// for three files).
//
// The writer holds an flock on its temporary file from just after creating it until the swap is done;
// another run's clean-up removes only a temporary file that it can lock, so it never takes one that is
// being written.
//
// A device or a FIFO at the name is no file to replace: it is written in place, as a shell redirection
// writes it, and every open here is made so that it cannot block (O_NONBLOCK, O_NOCTTY).
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>

#include <cerrno>
#include <string>

#include "app/host_files.h"
#include "base/catalogue.h"
#include "base/error_words.h"
#include "base/text_file.h"
#include "base/text_format.h"

namespace fs = std::filesystem;

namespace {

std::string reason_of(int error) { return error_words(std::error_code(error, std::generic_category())); }

// A writer's ENOENT: the file is being made, so what is missing is a folder on its way.
std::string create_reason_of(int error) { return error == ENOENT ? missing_folder_words() : reason_of(error); }

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// This run's temporary file beside `path`, open for writing (`fd`) and locked, the lock held also by a
// second descriptor (`lock`) so that the write's own one can be closed, and its errors seen, before the
// swap. A name that is taken (by anything) means another name; a file that a clean-up removed between
// its creation and the lock has no link left, and then another is made.
bool create_temporary(const Files& files, const fs::path& path, fs::path& temporary, int& fd, int& lock) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    temporary = temporary_path_of(path, files);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    int held;
    while ((held = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    // A file system without locks: no clean-up can lock the file either, so it is as safe.
    struct stat created;
    if ((held == 0 || errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) && ::fstat(fd, &created) == 0 &&
        created.st_nlink > 0) {
      lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (lock >= 0) return true;
      const int error = errno;
      ::unlink(temporary.c_str());
      ::close(fd);
      errno = error;
      return false;
    }
    ::close(fd);
  }
  errno = EEXIST;
  return false;
}

}  // namespace

void HostFiles::remove_abandoned(const fs::path& path) const {
  struct stat named, held;
  if (::lstat(path.c_str(), &named) != 0) return;
  if (S_ISLNK(named.st_mode)) {  // never a writer's (it makes files): the link itself goes
    ::unlink(path.c_str());
    return;
  }
  if (!S_ISREG(named.st_mode)) return;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  // Locked: no writer holds it; still at the name: nobody swapped it away meanwhile.
  if (::fstat(fd, &held) == 0 && same_file(named, held) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::lstat(path.c_str(), &named) == 0 && same_file(named, held))
    ::unlink(path.c_str());
  ::close(fd);
}

namespace {

// Puts `bytes` at `path` (no link to follow: a file, a link that names nothing, or nothing) through a
// temporary file beside it.
bool replace_regular(const Files& files, const fs::path& path, std::string_view bytes, std::string& reason) {
  const char* target = path.c_str();
  struct stat existing;
  if (::lstat(target, &existing) == 0 && S_ISDIR(existing.st_mode)) {
    reason = reason_of(EISDIR);
    return false;
  }

  fs::path temporary_path;
  int fd = -1, lock = -1;
  if (!create_temporary(files, path, temporary_path, fd, lock)) {
    reason = create_reason_of(errno);
    return false;
  }
  const char* temporary = temporary_path.c_str();
  auto finish = [&](int error) {
    if (error != 0) {
      ::unlink(temporary);
      reason = reason_of(error);
    }
    ::close(lock);  // the lock goes only once the name is gone or holds the old file
    return error == 0;
  };

  if (!write_all(fd, bytes)) {
    const int error = errno;
    ::close(fd);
    return finish(error);
  }
  if (::close(fd) != 0) return finish(errno);

  if (::lstat(target, &existing) != 0) {
    if (errno != ENOENT) return finish(errno);
    return finish(::rename(temporary, target) == 0 ? 0 : errno);
  }
  if (S_ISDIR(existing.st_mode)) return finish(EISDIR);
  if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0) {
    // The old file, now under the temporary name. A directory made at the name meanwhile goes back.
    if (::unlink(temporary) != 0 && errno == EISDIR) {
      ::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE);
      return finish(EISDIR);
    }
    return finish(0);
  }
  // A file system without the exchange: a plain rename replaces the old file just as whole.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOENT) return finish(errno);
  return finish(::rename(temporary, target) == 0 ? 0 : errno);
}

enum class Written { done, failed, not_special };

// Writes `bytes` in place into the character device or FIFO at `path` (links followed). The open
// cannot block: a FIFO without a reader is refused at once; the writes then wait as a redirection's
// do. `not_special` when what the open found is no such thing any more (swapped meanwhile).
Written write_in_place(const fs::path& path, std::string_view bytes, std::string& reason) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat now;
    reason = error == ENXIO && ::stat(path.c_str(), &now) == 0 && S_ISFIFO(now.st_mode)
                 ? tr(Text::error_fifo_no_reader)
                 : reason_of(error);
    return Written::failed;
  }
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode))) {
    ::close(fd);  // nothing written: a file swapped in goes the way of files
    return Written::not_special;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  const bool ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && write_all(fd, bytes);
  const int error = errno;
  if (::close(fd) != 0 && ok) {
    reason = reason_of(errno);
    return Written::failed;
  }
  if (ok) return Written::done;
  reason = reason_of(error);
  return Written::failed;
}

}  // namespace

bool HostFiles::replace(const fs::path& path, std::string_view bytes, std::string& reason) const {
  // A type that changes under the writer is looked at again, a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    struct stat named, pointed;
    if (::lstat(path.c_str(), &named) != 0 || (S_ISLNK(named.st_mode) && ::stat(path.c_str(), &pointed) != 0))
      return replace_regular(*this, path, bytes, reason);  // nothing there, or a link to nothing: replaced
    const struct stat& what = S_ISLNK(named.st_mode) ? pointed : named;
    if (S_ISREG(what.st_mode)) {
      if (!S_ISLNK(named.st_mode)) return replace_regular(*this, path, bytes, reason);
      // The kernel's rule for links in a sticky folder that anyone may write (/tmp): followed only
      // when they are the writer's own or the folder owner's, so that no one plants one there for
      // another user's run to write through.
      struct stat folder;
      const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
      if (::stat(parent.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH) &&
          named.st_uid != ::geteuid() && named.st_uid != folder.st_uid) {
        reason = tr(Text::error_other_users_link);
        return false;
      }
      // The file the link names is replaced, beside itself, and the link stays.
      std::error_code error;
      const fs::path file = fs::canonical(path, error);
      if (error) {
        reason = error_words(error);
        return false;
      }
      return replace_regular(*this, file, bytes, reason);
    }
    if (S_ISDIR(what.st_mode)) {
      reason = reason_of(EISDIR);
      return false;
    }
    if (S_ISSOCK(what.st_mode) || S_ISBLK(what.st_mode)) {
      reason = S_ISSOCK(what.st_mode) ? tr(Text::error_socket) : tr(Text::error_block_device);
      return false;
    }
    const Written written = write_in_place(path, bytes, reason);
    if (written != Written::not_special) return written == Written::done;
  }
  reason = tr(Text::error_type_kept_changing);
  return false;
}

bool HostFiles::create_folder(const fs::path& dir, std::string& reason) const {
  if (::mkdir(dir.c_str(), 0777) == 0) return true;
  const int error = errno;
  struct stat there;
  if (error == EEXIST && ::stat(dir.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) return true;
  reason = create_reason_of(error);
  return false;
}

std::optional<FileIdentity> HostFiles::identity(const fs::path& path) const {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

namespace {

// A stream over a descriptor of its own, closed with it.
class DescriptorStream final : public std::istream {
 public:
  explicit DescriptorStream(int fd) : std::istream(nullptr), buffer_(fd, std::ios::in | std::ios::binary, 1 << 16) {
    rdbuf(&buffer_);
  }

 private:
  __gnu_cxx::stdio_filebuf<char> buffer_;
};

}  // namespace

std::unique_ptr<std::istream> HostFiles::open_for_reading(const fs::path& path, std::error_code& error,
                                                          Kind& kind) const {
  // O_NONBLOCK: a FIFO opens at once (and is then refused by its type), a terminal never becomes ours.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::error_code(errno, std::generic_category());
    return nullptr;
  }
  struct stat opened;
  if (::fstat(fd, &opened) != 0) {
    error = std::error_code(errno, std::generic_category());
    ::close(fd);
    return nullptr;
  }
  kind = S_ISREG(opened.st_mode)   ? Kind::regular
         : S_ISDIR(opened.st_mode) ? Kind::directory
         : S_ISFIFO(opened.st_mode) ? Kind::fifo
         : S_ISCHR(opened.st_mode) || S_ISBLK(opened.st_mode) ? Kind::device
         : S_ISSOCK(opened.st_mode) ? Kind::socket
                                    : Kind::other;
  const int flags = ::fcntl(fd, F_GETFL);
  if (kind != Kind::regular || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    if (kind == Kind::regular) error = std::error_code(errno, std::generic_category());
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<DescriptorStream>(fd);
}

bool HostFiles::utf16_to_cp932(std::u16string_view utf16, std::string& out) const {
  return platform_utf16_to_cp932(utf16, out);
}

std::string HostFiles::error_words(const std::error_code& error) const { return ::error_words(error); }

unsigned long HostFiles::process_id() const { return static_cast<unsigned long>(::getpid()); }

char HostFiles::temporary_host() const { return 'l'; }
