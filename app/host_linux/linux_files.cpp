// The file writer's Linux side: a temporary file beside the target, swapped into place.
//
// The swap is renameat2(RENAME_EXCHANGE) and then the removal of the old file under the temporary
// name: at every moment the name holds one complete file, and, unlike a rename over an existing file
// or an O_TRUNC open, ext4 does not flush the new data before returning (about a third of the time
// for three files).
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/text_file.h"
#include "base/text_format.h"

namespace {

std::string reason_of(int error) {
  switch (error) {
    case ENOSPC: return "空き容量がありません";
    case EDQUOT: return "容量の上限に達しました";
    case EACCES:
    case EPERM: return "アクセスが拒否されました";
    case EROFS: return "読み取り専用のファイルシステムです";
    case EISDIR: return "同じ名前のディレクトリがあります";
    case ENOENT:
    case ENOTDIR: return "ディレクトリがありません";
    case ENAMETOOLONG: return "名前が長すぎます";
    case EIO: return "入出力エラーです";
    default: return strf("エラー番号 %d", error);
  }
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

// Creates the temporary file; one left behind by a run that was killed is removed first (O_EXCL never
// follows a symlink, and unlink removes the link itself).
int create_temporary(const char* temporary) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST || attempt > 0) return fd;
    if (::unlink(temporary) != 0 && errno != ENOENT) return -1;
  }
  return -1;
}

}  // namespace

bool platform_replace_file(const std::filesystem::path& path, std::string_view bytes, std::string& reason) {
  const std::filesystem::path temporary_path = temporary_path_of(path);
  const char* target = path.c_str();
  const char* temporary = temporary_path.c_str();
  auto fail = [&](int error, bool remove) {
    if (remove) ::unlink(temporary);
    reason = reason_of(error);
    return false;
  };

  const int fd = create_temporary(temporary);
  if (fd < 0) return fail(errno, false);
  if (!write_all(fd, bytes)) {
    const int error = errno;
    ::close(fd);
    return fail(error, true);
  }
  if (::close(fd) != 0) return fail(errno, true);

  struct stat existing;
  if (::lstat(target, &existing) != 0) {
    if (errno != ENOENT) return fail(errno, true);
    return ::rename(temporary, target) == 0 || fail(errno, true);
  }
  if (S_ISDIR(existing.st_mode)) return fail(EISDIR, true);
  if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0) {
    ::unlink(temporary);  // the old file, now under the temporary name
    return true;
  }
  // A file system without the exchange: a plain rename replaces the old file just as whole.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOENT) return fail(errno, true);
  return ::rename(temporary, target) == 0 || fail(errno, true);
}
