#include "base/error_words.h"

#include <cerrno>

#include "base/text_format.h"

namespace {

struct ErrorText {
  int error;
  const char* text;
};

// The errors a file's open, write or move meets. Values that one C library lacks are left out there.
constexpr ErrorText kErrorTexts[] = {
    {ENOSPC, "空き容量がありません"},
#ifdef EDQUOT
    {EDQUOT, "容量の上限に達しました"},
#endif
    {EACCES, "アクセスが拒否されました"},
    {EPERM, "アクセスが拒否されました"},
    {EROFS, "読み取り専用のファイルシステムです"},
    {EISDIR, "同じ名前のディレクトリがあります"},
    {ENOENT, "ファイルがありません"},
    {ENOTDIR, "パスの途中がディレクトリではありません"},
    {ENAMETOOLONG, "名前が長すぎます"},
    {EIO, "入出力エラーです"},
    {EEXIST, "同じ名前のファイルがあります"},
    {ELOOP, "シンボリックリンクが循環しています"},
    {EMFILE, "開いているファイルが多すぎます"},
    {ENFILE, "開いているファイルが多すぎます"},
    {EFBIG, "ファイルが大きすぎます"},
    {ENOMEM, "メモリが足りません"},
    {EBUSY, "使用中です"},
    {ETXTBSY, "使用中です"},
    {EXDEV, "別のファイルシステムには移動できません"},
#ifdef ESTALE
    {ESTALE, "ファイルシステム上のファイルが無効になりました"},
#endif
    {ENOLCK, "ロックを取得できません"},
    {ENXIO, "読み手のいない名前付きパイプか、ないデバイスです"},
};

}  // namespace

std::string error_words(const std::error_code& error) {
  const std::error_condition condition = error.default_error_condition();
  if (condition.category() == std::generic_category())
    for (const ErrorText& row : kErrorTexts)
      if (row.error == condition.value()) return row.text;
  const std::string words = error.message();
  return !words.empty() ? strf("システムのエラーです (%s)", words.c_str())
                        : strf("不明なシステムのエラーです (%d)", error.value());
}
