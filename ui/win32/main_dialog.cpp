// The main dialog: the topology drawing, the summary list, and the buttons to the register dialog
// and out of the program.
#include <windows.h>

#include <commctrl.h>

#include <windowsx.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "ui/summary_display.h"
#include "ui/summary_list.h"
#include "ui/win32/cell_tips.h"
#include "ui/win32/clipboard.h"
#include "ui/win32/dialog_font.h"
#include "ui/win32/dialog_ids.h"
#include "ui/win32/dialog_texts.h"
#include "ui/win32/dialog_place.h"
#include "ui/win32/dialogs.h"
#include "ui/win32/dpi.h"
#include "ui/win32/feature_dialog.h"
#include "ui/win32/label_column.h"
#include "ui/win32/list_view.h"
#include "ui/win32/register_dialog.h"
#include "ui/win32/tchar_text.h"
#include "ui/win32/topology_area.h"

namespace {

void init_summary_columns(HWND list, const SummaryList& summary) {
  for (std::size_t i = 0; i < summary.columns.size(); ++i)
    insert_column(list, static_cast<int>(i), summary.columns[i]);
}

// The labelled rows (and the rows that continue them) first, then every package's column of cells in
// row order, with the columns at their widths.
void fill_summary_list(HWND list, const SummaryList& summary) {
  ListView_DeleteAllItems(list);
  for (std::size_t i = 0; i < summary.columns.size(); ++i)
    ListView_SetColumnWidth(list, static_cast<int>(i), summary.columns[i].width);
  for (std::size_t r = 0; r < summary.labels.size(); ++r) insert_row(list, static_cast<int>(r), summary.labels[r]);
  for (std::size_t p = 0; p < summary.cells.size(); ++p)
    for (std::size_t r = 0; r < summary.cells[p].size(); ++r)
      set_cell(list, static_cast<int>(r), static_cast<int>(p + 1), summary.cells[p][r]);
  InvalidateRect(list, nullptr, TRUE);
}

// A window's border: its size less its client area's.
SIZE edge_of(HWND window) {
  RECT outer{}, inner{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &inner);
  return {outer.right - outer.left - inner.right, outer.bottom - outer.top - inner.bottom};
}

// Sent to itself after a DPI change, once the system has handled the change too: the list's columns
// and tips are fitted to the new DPI and the controls placed again.
constexpr UINT kRefit = WM_APP + 1;

// Where the template put the controls, in pixels at the DPI the dialog opened with.
struct TemplatePlaces {
  RECT area, list, ok, cancel;
  SIZE client, frame;
  SIZE area_edge;  // the drawing area's border, window less client
  SIZE list_edge;  // the summary list's
};

class MainDialog {
 public:
  MainDialog(HINSTANCE instance, const CPU_SYS& sys) : instance_(instance), sys_(sys) {}

  void run() {
    DialogBoxParam(instance_, dialog_template(TEXT("DLG1"), TEXT("MAIN_DLG_EN")), nullptr, &MainDialog::main_dialog_proc,
                   reinterpret_cast<LPARAM>(this));
  }

 private:
  // Finds the object that run() passed in and hands it the message.
  static INT_PTR CALLBACK main_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) SetWindowLongPtr(dialog, DWLP_USER, lparam);
    if (answer_dialog_font(dialog, message)) return TRUE;
    if (message == WM_NCDESTROY) forget_dialog_font(dialog);
    auto* self = reinterpret_cast<MainDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
    return self == nullptr ? FALSE : self->handle(dialog, message, wparam, lparam);
  }

  INT_PTR handle(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_INITDIALOG: {
        dpi_ = template_dpi_ = window_dpi(dialog);
        give_dialog_a_font_with_glyphs(dialog);
        HWND list = GetDlgItem(dialog, IDC_SUMMARY_LIST);
        places_ = template_places(dialog);
        shown_ = displayed_summary(sys_, summary_list(sys_), string_width(list), dpi_);
        init_summary_columns(list, shown_);
        // The template's buttons take their keyboard mnemonics here.
        set_dialog_texts(dialog, {{0, Text::dialog_main_title},
                                  {IDOK, Text::dialog_registers_button},
                                  {IDCANCEL, Text::dialog_exit_button}});
        add_features_button(dialog);
        // Tab reaches every control, the drawing and the list included, which the template leaves out
        // of the tab order as it does the buttons.
        for (int id : {IDC_TOPOLOGY, IDC_SUMMARY_LIST, IDOK, IDCANCEL}) {
          HWND control = GetDlgItem(dialog, id);
          SetWindowLongPtr(control, GWL_STYLE, GetWindowLongPtr(control, GWL_STYLE) | WS_TABSTOP);
        }
        ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
        add_copy_key(list);
        labels_ = std::make_unique<LabelColumn>(list);
        area_ = std::make_unique<TopologyArea>(GetDlgItem(dialog, IDC_TOPOLOGY), sys_, dpi_);
        set_icons(dialog);
        RECT client{};
        GetClientRect(dialog, &client);
        place_controls(dialog, client.right, client.bottom);
        centre_on_owner(dialog);
        return TRUE;
      }
      case WM_GETMINMAXINFO:
        // No smaller than the template; it arrives before WM_INITDIALOG too, when nothing is placed.
        if (places_.frame.cx == 0) return FALSE;
        reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = {at_dpi(places_.frame.cx), at_dpi(places_.frame.cy)};
        return TRUE;
      case WM_SIZE:
        if (area_ && wparam != SIZE_MINIMIZED) place_controls(dialog, LOWORD(lparam), HIWORD(lparam));
        return FALSE;
      case WM_DPICHANGED:
        on_dpi_changed(dialog, dpi_change(wparam, lparam));
        return FALSE;  // the system's own handling (the dialog's font) follows
      case kRefit:
        refit(dialog);
        return TRUE;
      case WM_PAINT:
        if (area_) area_->paint();
        return FALSE;
      case WM_MOUSEWHEEL:
      case WM_MOUSEHWHEEL:
        // A turn that the focused control did not use scrolls the drawing.
        if (area_) area_->wheel(GET_WHEEL_DELTA_WPARAM(wparam), message == WM_MOUSEHWHEEL);
        return TRUE;
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (labels_ && header->idFrom == IDC_SUMMARY_LIST && header->code == NM_CUSTOMDRAW) {
          const auto& draw = *reinterpret_cast<const NMCUSTOMDRAW*>(lparam);
          if (tips_ && draw.dwDrawStage == CDDS_PREPAINT) tips_->follow();
          SetWindowLongPtr(dialog, DWLP_MSGRESULT, labels_->custom_draw(draw));
          return TRUE;
        }
        return FALSE;
      }
      case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wparam) != GetDlgItem(dialog, IDC_SUMMARY_LIST)) return FALSE;
        show_copy_menu(dialog, reinterpret_cast<HWND>(wparam), {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)},
                       ListView_GetSelectedCount(reinterpret_cast<HWND>(wparam)) > 0);
        return TRUE;
      case WM_DESTROY:
        // The tooltip's hold on the list's messages goes before the label column's.
        area_.reset();
        tips_.reset();
        labels_.reset();
        for (HICON& icon : icons_)
          if (icon != nullptr) DestroyIcon(std::exchange(icon, nullptr));
        return FALSE;
      case WM_COMMAND:
        if (LOWORD(wparam) == IDM_COPY || LOWORD(wparam) == IDM_COPY_ALL) {
          copy_rows(dialog, LOWORD(wparam) == IDM_COPY);
          return TRUE;
        }
        if (LOWORD(wparam) == IDC_FEATURES) {
          FeatureDialog(instance_, sys_).run(dialog);
          return TRUE;
        }
        if (LOWORD(wparam) == IDOK) {
          RegisterDialog(instance_, sys_).run(dialog);
          return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
          EndDialog(dialog, 1);
          return TRUE;
        }
        return FALSE;
      default:
        return FALSE;
    }
  }

  // The seam of a DPI change: `change` as WM_DPICHANGED brings it.
  void on_dpi_changed(HWND dialog, const DpiChange& change) {
    dpi_ = change.dpi;
    place_at(dialog, change.suggested);
    PostMessage(dialog, kRefit, 0, 0);
  }

  void refit(HWND dialog) {
    if (!area_) return;
    HWND list = GetDlgItem(dialog, IDC_SUMMARY_LIST);
    widths_ = std::make_shared<ListWidths>();  // the font may have changed with the DPI
    shown_ = displayed_summary(sys_, summary_list(sys_), string_width(list), dpi_);
    rows_ = {};  // laid out again below, in the font of the new DPI
    row_height_ = 0;
    fit_features_button(dialog);
    RECT client{};
    GetClientRect(dialog, &client);
    place_controls(dialog, client.right, client.bottom);
  }

  static TemplatePlaces template_places(HWND dialog) {
    TemplatePlaces p{};
    p.area = rect_in_dialog(dialog, GetDlgItem(dialog, IDC_TOPOLOGY));
    p.list = rect_in_dialog(dialog, GetDlgItem(dialog, IDC_SUMMARY_LIST));
    p.ok = rect_in_dialog(dialog, GetDlgItem(dialog, IDOK));
    p.cancel = rect_in_dialog(dialog, GetDlgItem(dialog, IDCANCEL));
    RECT client{}, frame{}, area_client{};
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &frame);
    GetClientRect(GetDlgItem(dialog, IDC_TOPOLOGY), &area_client);
    p.client = {client.right, client.bottom};
    p.frame = {frame.right - frame.left, frame.bottom - frame.top};
    p.area_edge = {p.area.right - p.area.left - area_client.right, p.area.bottom - p.area.top - area_client.bottom};
    p.list_edge = edge_of(GetDlgItem(dialog, IDC_SUMMARY_LIST));
    return p;
  }

  // A length of the template's places at the dialog's DPI now.
  int at_dpi(int pixels) const { return rescaled(pixels, template_dpi_, dpi_); }

  // The controls for a client area of width × height: the drawing and the list as wide as the
  // template's margins leave, the buttons as far from the bottom edge as in the template and centred,
  // and between them the list as tall as its rows need, the drawing taking the rest: as tall as its
  // picture needs, no lower than in the template while the list's rows leave room, and giving up
  // that spare height first when they do not.
  void place_controls(HWND dialog, int width, int height) {
    const TemplatePlaces& p = places_;
    if (p.client.cx == 0 || !area_) return;
    HWND list = GetDlgItem(dialog, IDC_SUMMARY_LIST);
    const int left = at_dpi(p.area.left), top = at_dpi(p.area.top);
    const int inner = std::max(0, width - left - at_dpi(p.client.cx - p.area.right));
    const int buttons = height - at_dpi(p.client.cy - p.ok.top);
    const int gap = at_dpi(p.list.top - p.area.bottom);
    const int room = std::max(0, buttons - at_dpi(p.ok.top - p.list.bottom) - gap - top);
    const int least_area = at_dpi(p.area.bottom - p.area.top);
    const int list_client = std::max(0, inner - static_cast<int>(p.list_edge.cx));
    SummaryRows rows = rows_for(list, list_client);
    const int need = list_height_for(list, rows, list_client);
    // The least the drawing keeps, with its scroll bars, however many rows the list has.
    const int floor = std::min(least_area, rescaled(64, kBaseDpi, dpi_));
    const int most_area = std::max(floor, room - need);
    const int wanted = area_->height_for(inner - p.area_edge.cx, most_area - p.area_edge.cy) + p.area_edge.cy;
    const int area_height = std::clamp(wanted, std::min(least_area, most_area), most_area);
    const int list_height = std::max(0, room - area_height);
    // Where the rows do not all fit, the list's vertical scroll bar takes its width from the columns.
    if (list_height < need) rows = rows_for(list, std::max(0, list_client - GetSystemMetrics(SM_CXVSCROLL)));
    HDWP moves = BeginDeferWindowPos(5);
    auto move = [&](int id, int x, int y, int cx, int cy) {
      if (moves != nullptr)
        moves = DeferWindowPos(moves, GetDlgItem(dialog, id), nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    move(IDC_TOPOLOGY, left, top, inner, area_height);
    move(IDC_SUMMARY_LIST, left, top + area_height + gap, inner, list_height);
    // The three buttons side by side, centred, the template's gap between them; the feature button as
    // wide as its text needs, the others as the template made them.
    const int gap_x = at_dpi(p.cancel.left - p.ok.right), button_height = at_dpi(p.ok.bottom - p.ok.top);
    const int widths[3] = {button_widths_[0], button_widths_[1], button_widths_[2]};
    int x = (width - widths[0] - widths[1] - widths[2] - 2 * gap_x) / 2;
    const int ids[3] = {IDOK, IDC_FEATURES, IDCANCEL};
    for (int i = 0; i < 3; ++i) {
      move(ids[i], x, buttons, widths[i], button_height);
      x += widths[i] + gap_x;
    }
    if (moves != nullptr) EndDeferWindowPos(moves);
    // Filled once at its new size, so that it shows the scroll bars of that size and no others.
    show_rows(dialog, std::move(rows));
    area_->relayout(dpi_);
    InvalidateRect(dialog, nullptr, TRUE);
  }

  // The summary's rows laid out for a list `client_width` pixels wide.
  SummaryRows rows_for(HWND list, int client_width) const {
    return summary_rows(shown_, string_width(list), client_width, dpi_);
  }

  // Fills the list with `rows` where they differ from what it shows.
  void show_rows(HWND dialog, SummaryRows rows) {
    if (rows.list.columns == rows_.list.columns && rows.list.labels == rows_.list.labels &&
        rows.list.cells == rows_.list.cells)
      return;
    HWND list = GetDlgItem(dialog, IDC_SUMMARY_LIST);
    rows_ = std::move(rows);
    tips_.reset();
    fill_summary_list(list, rows_.list);
    tips_ = std::make_unique<CellTips>(dialog, list, rows_.list, string_width(list), dpi_);
  }

  // The list's height with every row of `rows` in sight: its header, its rows, its border, and the
  // sideways scroll bar when its columns are wider than `client_width`.
  int list_height_for(HWND list, const SummaryRows& rows, int client_width) {
    RECT header{};
    GetWindowRect(ListView_GetHeader(list), &header);
    if (row_height_ == 0) {
      // Measured on a row of its own, in the list's font; the list is filled at its size afterwards.
      insert_row(list, 0, "");
      RECT row{};
      if (ListView_GetItemRect(list, 0, &row, LVIR_BOUNDS)) row_height_ = row.bottom - row.top;
      ListView_DeleteAllItems(list);
      rows_ = {};
    }
    int columns = 0;
    for (const ListColumn& column : rows.list.columns) columns += column.width;
    return static_cast<int>(header.bottom - header.top + places_.list_edge.cy) +
           static_cast<int>(rows.list.labels.size()) * row_height_ +
           (columns > client_width ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  }

  // The selected rows (the rows of the summary they show), or every row, tab separated.
  void copy_rows(HWND dialog, bool selection) {
    HWND list = GetDlgItem(dialog, IDC_SUMMARY_LIST);
    std::vector<std::size_t> rows;
    for (int r = ListView_GetNextItem(list, -1, LVNI_SELECTED); selection && r >= 0;
         r = ListView_GetNextItem(list, r, LVNI_SELECTED))
      if (static_cast<std::size_t>(r) < rows_.source.size() &&
          std::find(rows.begin(), rows.end(), rows_.source[static_cast<std::size_t>(r)]) == rows.end())
        rows.push_back(rows_.source[static_cast<std::size_t>(r)]);
    if (selection && rows.empty()) return;
    copy_to_clipboard(dialog, summary_clipboard_text(shown_, rows));
  }

  // The feature button, after the register button in the Tab order, in the dialog's font.
  void add_features_button(HWND dialog) {
    const tstring text = to_tchar(tr(Text::dialog_features_button));
    HWND ok = GetDlgItem(dialog, IDOK);
    HWND button = CreateWindowEx(0, TEXT("BUTTON"), text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                 0, 0, 0, 0, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_FEATURES)),
                                 instance_, nullptr);
    const HFONT font = reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
    SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowPos(button, ok, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    fit_features_button(dialog);
  }

  // The buttons' widths: the template's, or their texts' with margins where a text needs more.
  void fit_features_button(HWND dialog) {
    const int ids[3] = {IDOK, IDC_FEATURES, IDCANCEL};
    for (int i = 0; i < 3; ++i) {
      const int width = text_width(GetDlgItem(dialog, ids[i]), reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0)));
      button_widths_[i] = std::max(at_dpi(places_.ok.right - places_.ok.left), width + at_dpi(16));
    }
  }

  // The program's icon on the window, large for Alt+Tab and small for the caption and the taskbar.
  void set_icons(HWND dialog) {
    const int sizes[2][2] = {{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)},
                             {GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)}};
    for (int i = 0; i < 2; ++i) {
      icons_[i] = static_cast<HICON>(
          LoadImage(instance_, MAKEINTRESOURCE(1), IMAGE_ICON, sizes[i][0], sizes[i][1], LR_DEFAULTCOLOR));
      if (icons_[i] != nullptr)
        SendMessage(dialog, WM_SETICON, i == 0 ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icons_[i]));
    }
  }

  // Text widths as the list view draws its cells (LVM_GETSTRINGWIDTH's: the extent in the list's
  // font), in one memory context kept with the font selected, each text measured once while the
  // font stays.
  TextMeasure string_width(HWND list) const {
    return [list, widths = widths_](const std::string& text) {
      const auto known = widths->sizes.find(text);
      if (known != widths->sizes.end()) return TextSize{known->second, 0};
      if (widths->dc == nullptr) {
        widths->dc = CreateCompatibleDC(nullptr);
        if (widths->dc != nullptr)
          widths->previous = SelectObject(widths->dc, reinterpret_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0)));
      }
      const tstring t = to_tchar(text);
      SIZE size{};
      if (widths->dc != nullptr) GetTextExtentPoint32(widths->dc, t.c_str(), static_cast<int>(t.size()), &size);
      widths->sizes.emplace(text, static_cast<int>(size.cx));
      return TextSize{static_cast<int>(size.cx), 0};
    };
  }

  // The texts measured in the list's font, and the context they were measured in.
  struct ListWidths {
    std::map<std::string, int> sizes;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
    ListWidths() = default;
    ListWidths(const ListWidths&) = delete;
    ListWidths& operator=(const ListWidths&) = delete;
    ~ListWidths() {
      if (dc == nullptr) return;
      SelectObject(dc, previous);
      DeleteDC(dc);
    }
  };

  HINSTANCE instance_;
  const CPU_SYS& sys_;
  int dpi_ = USER_DEFAULT_SCREEN_DPI, template_dpi_ = USER_DEFAULT_SCREEN_DPI;  // now, and as the dialog opened
  TemplatePlaces places_{};
  std::unique_ptr<TopologyArea> area_;  // the drawing area while the dialog lives
  std::unique_ptr<LabelColumn> labels_;  // the summary list's row labels, kept in sight
  std::unique_ptr<CellTips> tips_;       // the whole texts of cells cut by a column made narrower
  SummaryList shown_;                    // the summary as the list shows it, before it is laid out
  SummaryRows rows_;                     // and as it is laid out for the list's width now
  int row_height_ = 0;                   // a list row's height at the DPI now
  std::shared_ptr<ListWidths> widths_ = std::make_shared<ListWidths>();
  HICON icons_[2] = {};                  // the large icon and the small one
  int button_widths_[3] = {};            // the three buttons' widths at the DPI now
};

}  // namespace

void show_main_dialog(void* instance, const CPU_SYS& sys) {
  MainDialog(static_cast<HINSTANCE>(instance), sys).run();
}
