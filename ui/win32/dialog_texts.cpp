#include "ui/win32/dialog_texts.h"

#include "ui/win32/tchar_text.h"

LPCTSTR dialog_template(LPCTSTR japanese, LPCTSTR english) {
  return shown_language() == Lang::en ? english : japanese;
}

HWND dialog_control(HWND dialog, int id) {
  // A template's id -1 comes back as the 16-bit 0xFFFF, which GetDlgItem does not match with -1.
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    if (static_cast<WORD>(GetDlgCtrlID(child)) == static_cast<WORD>(id)) return child;
  return nullptr;
}

void set_dialog_texts(HWND dialog, std::initializer_list<std::pair<int, Text>> texts) {
  for (const auto& [id, text] : texts) {
    HWND window = id == 0 ? dialog : dialog_control(dialog, id);
    if (window != nullptr) SetWindowText(window, to_tchar(tr(text)).c_str());
  }
}
