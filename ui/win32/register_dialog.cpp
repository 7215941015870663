#include "ui/win32/register_dialog.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "base/catalogue.h"
#include "ui/win32/clipboard.h"
#include "ui/win32/dialog_font.h"
#include "ui/win32/dialog_ids.h"
#include "ui/win32/dialog_texts.h"
#include "ui/win32/dialog_place.h"
#include "ui/win32/dpi.h"
#include "ui/win32/list_view.h"
#include "ui/topology_layout.h"
#include "ui/win32/tchar_text.h"

void set_reg_cells(HWND list, int row, const std::vector<std::string>& cells) {
  for (int column = 2; column < 6; ++column) set_cell(list, row, column, cells[column]);
}

void fill_reg_list(HWND list, const CPU_PKG& pkg) {
  const std::vector<RegisterRow> rows = register_rows(pkg);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const int row = static_cast<int>(r);
    const std::vector<std::string> cells = register_cells(rows[r]);
    insert_row(list, row, cells[0]);
    if (!cells[1].empty()) set_cell(list, row, 1, cells[1]);
    set_reg_cells(list, row, cells);
  }
}

std::size_t RegisterDialog::package_count() const { return sys_.packages().size(); }

void RegisterDialog::run(HWND owner) {
  DialogBoxParam(instance_, dialog_template(TEXT("CPUID_DLG"), TEXT("REGISTER_DLG_EN")), owner, &object_dialog_proc<RegisterDialog>,
                 reinterpret_cast<LPARAM>(this));
}

INT_PTR RegisterDialog::handle(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      on_init(dialog);
      return TRUE;
    case WM_GETMINMAXINFO:
      // No smaller than the template, where every column shows whole.
      return answer_least_size(lparam, least_, least_dpi_, dpi_) ? TRUE : FALSE;
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) on_size(dialog, LOWORD(lparam), HIWORD(lparam));
      return FALSE;
    case WM_DPICHANGED:
      on_dpi_changed(dialog, dpi_change(wparam, lparam));
      return FALSE;  // the system's own handling (the dialog's font) follows
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wparam) != list_) return FALSE;
      show_copy_menu(dialog, list_, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, ListView_GetSelectedCount(list_) > 0);
      return TRUE;
    case WM_COMMAND:
      if ((LOWORD(wparam) == IDM_COPY || LOWORD(wparam) == IDM_COPY_ALL) && shown_ != nullptr) {
        // The rows in the raw form of `cpuid -r`: a pasted copy replays as a recording.
        const std::vector<RegisterRow> rows = register_rows(*shown_);
        std::vector<RegisterRow> chosen;
        for (int r = ListView_GetNextItem(list_, -1, LVNI_SELECTED); LOWORD(wparam) == IDM_COPY && r >= 0;
             r = ListView_GetNextItem(list_, r, LVNI_SELECTED))
          if (static_cast<std::size_t>(r) < rows.size()) chosen.push_back(rows[static_cast<std::size_t>(r)]);
        if (LOWORD(wparam) == IDM_COPY_ALL || !chosen.empty())
          copy_to_clipboard(dialog, cpuid_r_rows(LOWORD(wparam) == IDM_COPY_ALL ? rows : chosen));
        return TRUE;
      }
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wparam) == IDC_SOCKET_LIST && HIWORD(wparam) == CBN_SELCHANGE) on_socket_change();
      if (LOWORD(wparam) == IDC_KIND_LIST && HIWORD(wparam) == CBN_SELCHANGE) on_kind_change();
      return FALSE;
    default:
      return FALSE;
  }
}

void RegisterDialog::on_init(HWND dialog) {
  set_dialog_texts(dialog, {{0, Text::dialog_register_title},
                            {-1, Text::dialog_socket_label},
                            {IDOK, Text::dialog_close_button}});
  give_dialog_a_font_with_glyphs(dialog);
  list_ = GetDlgItem(dialog, IDC_REGISTER_LIST);
  sockets_ = GetDlgItem(dialog, IDC_SOCKET_LIST);
  dpi_ = window_dpi(dialog);
  std::vector<ListColumn> columns = labelled_register_columns();
  for (ListColumn& column : columns) column.width = scaled(column.width, dpi_);
  for (std::size_t i = 0; i < columns.size(); ++i) insert_column(list_, static_cast<int>(i), columns[i]);
  // Entry i stands for package i; the entry of the package shown is the one selected.
  for (const std::string& entry : socket_entries(sys_)) ComboBox_AddString(sockets_, to_tchar(entry).c_str());
  add_kind_list(dialog);
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);
  add_copy_key(list_);
  if (package_count() > 0) {
    show_package(0);
    ComboBox_SetCurSel(sockets_, 0);
  }
  // Tab reaches the socket list, the kind list where there is one, the register rows and the close
  // button, in that order.
  for (int id : {IDC_SOCKET_LIST, IDC_REGISTER_LIST, IDOK}) {
    HWND control = GetDlgItem(dialog, id);
    SetWindowLongPtr(control, GWL_STYLE, GetWindowLongPtr(control, GWL_STYLE) | WS_TABSTOP);
  }
  // The controls keep their distances to the frame's right and bottom edges as the frame changes.
  RECT client{};
  GetClientRect(dialog, &client);
  list_rect_ = rect_in_dialog(dialog, list_);
  button_rect_ = rect_in_dialog(dialog, GetDlgItem(dialog, IDOK));
  client_ = {client.right, client.bottom};
  RECT frame{};
  GetWindowRect(dialog, &frame);
  least_ = {frame.right - frame.left, frame.bottom - frame.top};
  least_dpi_ = dpi_;
  fit_columns();
  centre_on_owner(dialog);
}

void RegisterDialog::on_size(HWND dialog, int width, int height) {
  if (client_.cx == 0) return;
  const int dx = width - client_.cx, dy = height - client_.cy;
  // The list takes all the growth; the close button stays centred below it.
  SetWindowPos(list_, nullptr, list_rect_.left, list_rect_.top,
               std::max(0, static_cast<int>(list_rect_.right - list_rect_.left) + dx),
               std::max(0, static_cast<int>(list_rect_.bottom - list_rect_.top) + dy), SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(GetDlgItem(dialog, IDOK), nullptr, button_rect_.left + dx / 2, button_rect_.top + dy, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  fit_columns();
  InvalidateRect(dialog, nullptr, TRUE);
}

// The seam of a DPI change: the places kept for the resize and the columns' widths go to the new
// DPI, then the frame to where the system suggests.
void RegisterDialog::on_dpi_changed(HWND dialog, const DpiChange& change) {
  const int from = dpi_;
  dpi_ = change.dpi;
  list_rect_ = rescaled(list_rect_, from, dpi_);
  button_rect_ = rescaled(button_rect_, from, dpi_);
  client_ = {rescaled(client_.cx, from, dpi_), rescaled(client_.cy, from, dpi_)};
  place_at(dialog, change.suggested);
  fit_columns();
}

// The columns share the list's width, none narrower than its own width at the DPI now.
void RegisterDialog::fit_columns() {
  RECT inside{};
  GetClientRect(list_, &inside);
  const std::vector<ListColumn> columns = fitted_register_columns(static_cast<int>(inside.right), dpi_);
  for (std::size_t i = 0; i < columns.size(); ++i) ListView_SetColumnWidth(list_, static_cast<int>(i), columns[i].width);
}

void RegisterDialog::on_socket_change() {
  const int index = ComboBox_GetCurSel(sockets_);
  // A selection change always has a selected entry; a stray notification without one changes nothing.
  if (index < 0 || static_cast<std::size_t>(index) >= package_count()) return;
  show_package(static_cast<std::size_t>(index));
}

// The template has no kind list: it is made here, beside the socket list, only where some package
// has several kinds, so that every other machine sees the dialog as the template defines it.
void RegisterDialog::add_kind_list(HWND dialog) {
  bool several = false;
  for (std::size_t p = 0; p < package_count(); ++p) several = several || !register_kinds(*sys_.packages()[p]).empty();
  if (!several) return;
  // Dialog units, as the template places the socket list at 81, 7 and 78 wide; the drop-down's
  // height includes its open list.
  RECT label{165, 9, 165 + 48, 9 + 12}, combo{215, 7, 215 + 150, 7 + 120};
  MapDialogRect(dialog, &label);
  MapDialogRect(dialog, &combo);
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(dialog, GWLP_HINSTANCE));
  const HFONT font = reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
  kind_label_ = CreateWindowEx(0, TEXT("STATIC"), to_tchar(tr(Text::core_kinds_title)).c_str(), WS_CHILD | SS_LEFT, label.left,
                               label.top, label.right - label.left, label.bottom - label.top, dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_KIND_LABEL)), instance, nullptr);
  kinds_ = CreateWindowEx(0, TEXT("COMBOBOX"), nullptr, WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                          combo.left, combo.top, combo.right - combo.left, combo.bottom - combo.top, dialog,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_KIND_LIST)), instance, nullptr);
  for (HWND control : {kind_label_, kinds_}) SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // After the socket list in the Tab order.
  SetWindowPos(kind_label_, sockets_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(kinds_, kind_label_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The package's rows; on a package of several kinds, the kind list offers its kinds with the kind of
// its first processor chosen, and the rows are that kind's.
void RegisterDialog::show_package(std::size_t index) {
  const CPU_PKG& pkg = *sys_.packages()[index];
  shown_kinds_ = register_kinds(pkg);
  ListView_DeleteAllItems(list_);
  if (kinds_ != nullptr) {
    ComboBox_ResetContent(kinds_);
    for (const RegisterKind& kind : shown_kinds_) ComboBox_AddString(kinds_, to_tchar(kind.entry).c_str());
    const int show = shown_kinds_.empty() ? SW_HIDE : SW_SHOWNA;
    ShowWindow(kind_label_, show);
    ShowWindow(kinds_, show);
  }
  if (shown_kinds_.empty()) {
    shown_ = &pkg;
    fill_reg_list(list_, pkg);
    return;
  }
  const std::size_t first = first_register_kind(pkg);
  ComboBox_SetCurSel(kinds_, static_cast<int>(first));
  shown_ = shown_kinds_[first].capture;
  fill_reg_list(list_, *shown_);
}

void RegisterDialog::on_kind_change() {
  const int index = ComboBox_GetCurSel(kinds_);
  if (index < 0 || static_cast<std::size_t>(index) >= shown_kinds_.size()) return;
  ListView_DeleteAllItems(list_);
  shown_ = shown_kinds_[static_cast<std::size_t>(index)].capture;
  fill_reg_list(list_, *shown_);
}
