#include "base/error_words.h"

#include <cerrno>

#include "base/catalogue.h"
#include "base/text_format.h"

namespace {

struct ErrorText {
  int error;
  Text text;
};

// The errors a file's open, write or move meets. Values that one C library lacks are left out there.
constexpr ErrorText kErrorTexts[] = {
    {ENOSPC, Text::error_no_space},
#ifdef EDQUOT
    {EDQUOT, Text::error_quota},
#endif
    {EACCES, Text::error_access_denied},
    {EPERM, Text::error_access_denied},
    {EROFS, Text::error_read_only},
    {EISDIR, Text::error_folder_exists},
    {ENOENT, Text::error_file_missing},
    {ENOTDIR, Text::error_not_a_folder},
    {ENAMETOOLONG, Text::error_name_too_long},
    {EIO, Text::error_io},
    {EEXIST, Text::error_file_exists},
    {ELOOP, Text::error_link_loop},
    {EMFILE, Text::error_too_many_open},
    {ENFILE, Text::error_too_many_open},
    {EFBIG, Text::error_too_big},
    {ENOMEM, Text::error_no_memory},
    {EBUSY, Text::error_busy},
    {ETXTBSY, Text::error_busy},
    {EXDEV, Text::error_other_file_system},
#ifdef ESTALE
    {ESTALE, Text::error_stale},
#endif
    {ENOLCK, Text::error_no_lock},
    {ENXIO, Text::error_no_device},
};

}  // namespace

std::string error_words(const std::error_code& error) {
  const std::error_condition condition = error.default_error_condition();
  if (condition.category() == std::generic_category())
    for (const ErrorText& row : kErrorTexts)
      if (row.error == condition.value()) return tr(row.text);
  const std::string words = error.message();
  return !words.empty() ? trf(Text::error_system, words.c_str())
                        : trf(Text::error_unknown_system, std::to_string(error.value()).c_str());
}

std::string missing_folder_words() { return tr(Text::error_missing_folder); }
