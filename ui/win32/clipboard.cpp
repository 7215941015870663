#include "ui/win32/clipboard.h"

#include <commctrl.h>

#include <cstring>

#include "base/catalogue.h"
#include "base/text_encoding.h"
#include "ui/win32/dialog_ids.h"
#include "ui/win32/tchar_text.h"

namespace {

// Ctrl+C arrives as the character 03h once the dialog's message loop has translated the key.
LRESULT CALLBACK copy_key_proc(HWND list, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  if (message == WM_CHAR && wparam == 0x03) {
    SendMessage(GetParent(list), WM_COMMAND, MAKEWPARAM(IDM_COPY, 0), reinterpret_cast<LPARAM>(list));
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(list, &copy_key_proc, 1);
  return DefSubclassProc(list, message, wparam, lparam);
}

}  // namespace

bool copy_to_clipboard(HWND owner, const std::string& text) {
  const std::u16string wide = to_wide(text);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(char16_t));
  if (memory == nullptr) return false;
  void* bytes = GlobalLock(memory);
  if (bytes == nullptr) {
    GlobalFree(memory);
    return false;
  }
  std::memcpy(bytes, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  GlobalUnlock(memory);
  if (!OpenClipboard(owner)) {
    GlobalFree(memory);
    return false;
  }
  EmptyClipboard();
  const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  CloseClipboard();
  if (!placed) GlobalFree(memory);  // the clipboard owns it only once placed
  return placed;
}

void add_copy_key(HWND list) { SetWindowSubclass(list, &copy_key_proc, 1, 0); }

void show_copy_menu(HWND dialog, HWND list, POINT where, bool selection) {
  if (where.x == -1 && where.y == -1) {
    RECT r{};
    GetWindowRect(list, &r);
    where = {r.left + 8, r.top + 8};
  }
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  const tstring copy = to_tchar(tr(Text::dialog_copy_selection)), all = to_tchar(tr(Text::dialog_copy_all));
  AppendMenu(menu, MF_STRING | (selection ? 0u : static_cast<UINT>(MF_GRAYED)), IDM_COPY, copy.c_str());
  AppendMenu(menu, MF_STRING, IDM_COPY_ALL, all.c_str());
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, where.x, where.y, 0, dialog, nullptr);
  DestroyMenu(menu);
}
