#include "ui/win32/list_view.h"

#include <commctrl.h>

#include "ui/win32/tchar_text.h"

void insert_column(HWND list, int index, const ListColumn& column) {
  tstring text = to_tchar(column.text);
  LVCOLUMN lvc{};
  lvc.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  lvc.fmt = LVCFMT_LEFT;
  lvc.cx = column.width;
  lvc.pszText = text.data();
  lvc.iSubItem = index;
  SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&lvc));
}

void insert_row(HWND list, int row, const std::string& text) {
  tstring label = to_tchar(text);
  LVITEM item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = row;
  item.iSubItem = 0;
  item.lParam = row;
  item.pszText = label.data();
  SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
}

void set_cell(HWND list, int row, int column, const std::string& text) {
  tstring cell = to_tchar(text);
  LVITEM item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  item.pszText = cell.data();
  SendMessage(list, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
}
