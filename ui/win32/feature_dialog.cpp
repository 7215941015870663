#include "ui/win32/feature_dialog.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "ui/topology_layout.h"
#include "ui/win32/clipboard.h"
#include "ui/win32/dialog_font.h"
#include "ui/win32/dialog_ids.h"
#include "ui/win32/dialog_texts.h"
#include "ui/win32/dialog_place.h"
#include "ui/win32/dpi.h"
#include "ui/win32/list_view.h"
#include "ui/win32/tchar_text.h"

namespace {

// A label's width in its own font, for texts another language makes longer.
int text_width(HWND control) { return text_width(control, reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0))); }

// The pixels at 96 DPI a list view keeps beside a cell's text, on both sides together.
constexpr int kCellRoom = 16;

}  // namespace

void FeatureDialog::run(HWND owner) {
  DialogBoxParam(instance_, dialog_template(TEXT("FEATURE_DLG"), TEXT("FEATURE_DLG_EN")), owner, &object_dialog_proc<FeatureDialog>, reinterpret_cast<LPARAM>(this));
}

INT_PTR FeatureDialog::handle(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      on_init(dialog);
      return TRUE;
    case WM_GETMINMAXINFO:
      return answer_least_size(lparam, least_, kBaseDpi, dpi_) ? TRUE : FALSE;
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) place(LOWORD(lparam), HIWORD(lparam));
      return FALSE;
    case WM_DPICHANGED: {
      dpi_ = dpi_change(wparam, lparam).dpi;
      place_at(dialog, dpi_change(wparam, lparam).suggested);
      return FALSE;
    }
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wparam) != list_) return FALSE;
      show_copy_menu(dialog, list_, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, ListView_GetSelectedCount(list_) > 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
        case IDCANCEL:  // Esc too
          EndDialog(dialog, 1);
          return TRUE;
        case IDM_COPY:
        case IDM_COPY_ALL:
          copy(LOWORD(wparam) == IDM_COPY);
          return TRUE;
        case IDC_FEATURE_SOCKET:
          if (HIWORD(wparam) == CBN_SELCHANGE) {
            const int index = ComboBox_GetCurSel(sockets_);
            if (index >= 0 && static_cast<std::size_t>(index) < sys_.packages().size())
              show_socket(static_cast<std::size_t>(index));
          }
          return TRUE;
        case IDC_FEATURE_KIND:
          if (HIWORD(wparam) == CBN_SELCHANGE) {
            const int index = ComboBox_GetCurSel(kinds_);
            if (index >= 0 && static_cast<std::size_t>(index) < kinds_shown_.size())
              show_record(*kinds_shown_[static_cast<std::size_t>(index)].capture);
          }
          return TRUE;
        case IDC_FEATURE_FILTER:
          if (HIWORD(wparam) == EN_CHANGE) show_rows();
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

void FeatureDialog::on_init(HWND dialog) {
  dialog_ = dialog;
  set_dialog_texts(dialog, {{0, Text::dialog_feature_title},
                            {IDC_FEATURE_SOCKET_LABEL, Text::dialog_feature_socket},
                            {IDC_FEATURE_KIND_LABEL, Text::dialog_feature_kind},
                            {IDC_FEATURE_FILTER_LABEL, Text::dialog_feature_filter},
                            {IDOK, Text::dialog_close_button}});
  give_dialog_a_font_with_glyphs(dialog);
  dpi_ = window_dpi(dialog);
  list_ = GetDlgItem(dialog, IDC_FEATURE_LIST);
  sockets_ = GetDlgItem(dialog, IDC_FEATURE_SOCKET);
  kinds_ = GetDlgItem(dialog, IDC_FEATURE_KIND);
  filter_ = GetDlgItem(dialog, IDC_FEATURE_FILTER);
  RECT frame{};
  GetWindowRect(dialog, &frame);
  least_ = {rescaled(frame.right - frame.left, dpi_, kBaseDpi), rescaled(frame.bottom - frame.top, dpi_, kBaseDpi)};
  const std::vector<ListColumn> columns = feature_view_columns();
  for (std::size_t i = 0; i < columns.size(); ++i)
    insert_column(list_, static_cast<int>(i), {columns[i].text, scaled(columns[i].width, dpi_)});
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);
  add_copy_key(list_);
  for (const std::string& entry : socket_entries(sys_)) ComboBox_AddString(sockets_, to_tchar(entry).c_str());
  if (!sys_.packages().empty()) {
    ComboBox_SetCurSel(sockets_, 0);
    show_socket(0);
  }
  RECT client{};
  GetClientRect(dialog, &client);
  place(client.right, client.bottom);
  centre_on_owner(dialog);
}

// The socket's rows; on a package of several kinds, those of the kind of its first processor, with
// the kind list offering the others.
void FeatureDialog::show_socket(std::size_t index) {
  const CPU_PKG& pkg = *sys_.packages()[index];
  kinds_shown_ = register_kinds(pkg);
  ComboBox_ResetContent(kinds_);
  for (const RegisterKind& kind : kinds_shown_) ComboBox_AddString(kinds_, to_tchar(kind.entry).c_str());
  EnableWindow(kinds_, !kinds_shown_.empty());
  EnableWindow(GetDlgItem(dialog_, IDC_FEATURE_KIND_LABEL), !kinds_shown_.empty());
  if (kinds_shown_.empty()) {
    show_record(pkg);
    return;
  }
  const std::size_t first = first_register_kind(pkg);
  ComboBox_SetCurSel(kinds_, static_cast<int>(first));
  show_record(*kinds_shown_[first].capture);
}

void FeatureDialog::show_record(const CPU_PKG& record) {
  rows_ = feature_view_rows(record);
  show_rows();
}

// The rows the filter keeps, with the first two columns as wide as their texts and the description
// taking the rest of the list's width.
void FeatureDialog::show_rows() {
  // The filter as UTF-8, whichever build reads the box.
  wchar_t typed[128] = {};
  GetWindowTextW(filter_, typed, 128);
  std::string filter;
  const int size = WideCharToMultiByte(CP_UTF8, 0, typed, -1, nullptr, 0, nullptr, nullptr);
  if (size > 1) {
    filter.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, typed, -1, filter.data(), size, nullptr, nullptr);
    filter.resize(static_cast<std::size_t>(size - 1));
  }
  shown_rows_ = filter_feature_rows(rows_, filter);
  ListView_DeleteAllItems(list_);
  for (std::size_t r = 0; r < shown_rows_.size(); ++r) {
    const int row = static_cast<int>(r);
    insert_row(list_, row, shown_rows_[r].where);
    set_cell(list_, row, 1, shown_rows_[r].name);
    set_cell(list_, row, 2, shown_rows_[r].text);
  }
  RECT client{};
  GetClientRect(dialog_, &client);
  place(client.right, client.bottom);
}

// Laid out in the dialog's own units from the labels' measured widths, so that longer texts push the
// controls after them along: the socket and kind lists on the first line, the filter on the second,
// the list below them taking the growth, the close button centred at the bottom.
void FeatureDialog::place(int width, int height) {
  if (list_ == nullptr) return;
  RECT unit{7, 7, 12, 14};  // margin, line height in dialog units
  MapDialogRect(dialog_, &unit);
  const int margin = static_cast<int>(unit.left), gap = margin / 2, line = static_cast<int>(unit.bottom);
  HWND socket_label = GetDlgItem(dialog_, IDC_FEATURE_SOCKET_LABEL), kind_label = GetDlgItem(dialog_, IDC_FEATURE_KIND_LABEL);
  HWND filter_label = GetDlgItem(dialog_, IDC_FEATURE_FILTER_LABEL), close = GetDlgItem(dialog_, IDOK);
  RECT combo{0, 0, 60, 120}, kind{0, 0, 130, 120}, button{0, 0, 54, 14};
  MapDialogRect(dialog_, &combo);
  MapDialogRect(dialog_, &kind);
  MapDialogRect(dialog_, &button);
  const int combo_width = static_cast<int>(combo.right), combo_height = static_cast<int>(combo.bottom);
  const int kind_width = static_cast<int>(kind.right), kind_height = static_cast<int>(kind.bottom);
  const int button_width = static_cast<int>(button.right), button_height = static_cast<int>(button.bottom);
  auto move = [](HWND window, int x, int y, int cx, int cy) {
    SetWindowPos(window, nullptr, x, y, std::max(cx, 0), std::max(cy, 0), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  int x = margin;
  move(socket_label, x, margin + 2, text_width(socket_label), line);
  x += text_width(socket_label) + gap;
  move(sockets_, x, margin, combo_width, combo_height);
  x += combo_width + 2 * gap;
  move(kind_label, x, margin + 2, text_width(kind_label), line);
  x += text_width(kind_label) + gap;
  move(kinds_, x, margin, kind_width, kind_height);
  const int second = margin + line + gap + 4;
  move(filter_label, margin, second + 2, text_width(filter_label), line);
  const int filter_left = margin + text_width(filter_label) + gap;
  move(filter_, filter_left, second, std::min(width - filter_left - margin, combo_width * 4), line);
  const int top = second + line + gap + 2;
  const int bottom = height - margin - button_height - gap;
  move(list_, margin, top, width - 2 * margin, bottom - top);
  move(close, (width - button_width) / 2, height - margin - button_height, button_width, button_height);
  // The columns fit their widest texts, headers included, with the room a list view keeps around a
  // cell's text (its own autosize leaves less, and cuts such a text); the description takes what the
  // list has left.
  const std::vector<ListColumn> columns = feature_view_columns();
  int widths[3] = {};
  for (int c = 0; c < 3; ++c) {
    widths[c] = ListView_GetStringWidth(list_, to_tchar(columns[static_cast<std::size_t>(c)].text).c_str());
    widths[c] = std::max(widths[c], scaled(columns[static_cast<std::size_t>(c)].width, dpi_) - scaled(kCellRoom, dpi_));
  }
  for (const FeatureViewRow& row : shown_rows_) {
    const std::string* texts[3] = {&row.where, &row.name, &row.text};
    for (int c = 0; c < 3; ++c) widths[c] = std::max(widths[c], ListView_GetStringWidth(list_, to_tchar(*texts[c]).c_str()));
  }
  for (int c = 0; c < 2; ++c) ListView_SetColumnWidth(list_, c, widths[c] + scaled(kCellRoom, dpi_));
  RECT inside{};
  GetClientRect(list_, &inside);
  const int rest = static_cast<int>(inside.right) - ListView_GetColumnWidth(list_, 0) - ListView_GetColumnWidth(list_, 1);
  ListView_SetColumnWidth(list_, 2, std::max(widths[2] + scaled(kCellRoom, dpi_), rest));
  InvalidateRect(dialog_, nullptr, TRUE);
}

void FeatureDialog::copy(bool selection) {
  std::vector<FeatureViewRow> rows;
  for (int r = ListView_GetNextItem(list_, -1, LVNI_SELECTED); selection && r >= 0;
       r = ListView_GetNextItem(list_, r, LVNI_SELECTED))
    if (static_cast<std::size_t>(r) < shown_rows_.size()) rows.push_back(shown_rows_[static_cast<std::size_t>(r)]);
  if (selection && rows.empty()) return;
  copy_to_clipboard(dialog_, feature_clipboard_text(selection ? rows : shown_rows_));
}
