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
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/text_file.h"
#include "base/text_format.h"

const char kTemporaryHost = 'l';

unsigned long platform_process_id() { return static_cast<unsigned long>(::getpid()); }

namespace {

struct ErrorText {
  int error;
  const char* text;
};

// The errors a file write meets, in words; any other is named by the C library.
constexpr ErrorText kErrorTexts[] = {
    {ENOSPC, "空き容量がありません"},
    {EDQUOT, "容量の上限に達しました"},
    {EACCES, "アクセスが拒否されました"},
    {EPERM, "アクセスが拒否されました"},
    {EROFS, "読み取り専用のファイルシステムです"},
    {EISDIR, "同じ名前のディレクトリがあります"},
    {ENOENT, "ディレクトリがありません"},
    {ENOTDIR, "パスの途中がディレクトリではありません"},
    {ENAMETOOLONG, "名前が長すぎます"},
    {EIO, "入出力エラーです"},
    {EEXIST, "同じ名前のファイルがあります"},
    {ELOOP, "シンボリックリンクが多すぎます"},
    {EMFILE, "開いているファイルが多すぎます"},
    {ENFILE, "開いているファイルが多すぎます"},
    {EFBIG, "ファイルが大きすぎます"},
    {ENOMEM, "メモリが足りません"},
    {EBUSY, "使用中です"},
    {ETXTBSY, "使用中です"},
    {EXDEV, "別のファイルシステムには移動できません"},
    {ESTALE, "ファイルシステム上のファイルが無効になりました"},
    {ENOLCK, "ロックを取得できません"},
};

std::string reason_of(int error) {
  for (const ErrorText& row : kErrorTexts)
    if (row.error == error) return row.text;
  const char* words = ::strerrordesc_np(error);
  return words != nullptr ? strf("システムのエラーです (%s)", words) : strf("不明なシステムのエラーです (%d)", error);
}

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
bool create_temporary(const std::filesystem::path& path, std::filesystem::path& temporary, int& fd, int& lock) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    temporary = temporary_path_of(path);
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

void platform_remove_abandoned(const std::filesystem::path& path) {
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

bool platform_replace_file(const std::filesystem::path& path, std::string_view bytes, std::string& reason) {
  const char* target = path.c_str();
  struct stat existing;
  if (::lstat(target, &existing) == 0 && S_ISDIR(existing.st_mode)) {
    reason = reason_of(EISDIR);
    return false;
  }

  std::filesystem::path temporary_path;
  int fd = -1, lock = -1;
  if (!create_temporary(path, temporary_path, fd, lock)) {
    reason = reason_of(errno);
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
