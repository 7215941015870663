#include "ui/win32/dialog_texts.h"

#include "ui/win32/tchar_text.h"

LPCTSTR dialog_template(LPCTSTR japanese, LPCTSTR english) {
  return shown_language() == Lang::en ? english : japanese;
}

void set_dialog_texts(HWND dialog, std::initializer_list<std::pair<int, Text>> texts) {
  for (const auto& [id, text] : texts) {
    HWND window = id == 0 ? dialog : GetDlgItem(dialog, id);
    if (window != nullptr) SetWindowText(window, to_tchar(tr(text)).c_str());
  }
}
