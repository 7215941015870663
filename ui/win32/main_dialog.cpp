// The main dialog: the topology drawing, the summary list, and the buttons to the register dialog
// and out of the program.
#include <windows.h>

#include <commctrl.h>

#include <memory>

#include "ui/summary_display.h"
#include "ui/summary_list.h"
#include "ui/win32/cell_tips.h"
#include "ui/win32/dialog_ids.h"
#include "ui/win32/dialog_place.h"
#include "ui/win32/dialogs.h"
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

// The ten labelled rows first, then every package's column of cells in row order.
void fill_summary_list(HWND list, const SummaryList& summary) {
  for (std::size_t r = 0; r < summary.labels.size(); ++r) insert_row(list, static_cast<int>(r), summary.labels[r]);
  for (std::size_t p = 0; p < summary.cells.size(); ++p)
    for (std::size_t r = 0; r < summary.cells[p].size(); ++r)
      set_cell(list, static_cast<int>(r), static_cast<int>(p + 1), summary.cells[p][r]);
}

class MainDialog {
 public:
  MainDialog(HINSTANCE instance, const CPU_SYS& sys) : instance_(instance), sys_(sys) {}

  void run() {
    DialogBoxParam(instance_, TEXT("DLG1"), nullptr, &MainDialog::main_dialog_proc,
                   reinterpret_cast<LPARAM>(this));
  }

 private:
  // Finds the object that run() passed in and hands it the message.
  static INT_PTR CALLBACK main_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) SetWindowLongPtr(dialog, DWLP_USER, lparam);
    auto* self = reinterpret_cast<MainDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
    return self == nullptr ? FALSE : self->handle(dialog, message, wparam, lparam);
  }

  INT_PTR handle(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_INITDIALOG: {
        HWND list = GetDlgItem(dialog, IDC_SUMMARY_LIST);
        const SummaryList summary = displayed_summary(sys_, summary_list(sys_), string_width(list));
        init_summary_columns(list, summary);
        fill_summary_list(list, summary);
        labels_ = std::make_unique<LabelColumn>(list);
        tips_ = std::make_unique<CellTips>(dialog, list, summary, string_width(list));
        area_ = std::make_unique<TopologyArea>(GetDlgItem(dialog, IDC_TOPOLOGY), sys_);
        centre_on_owner(dialog);
        return TRUE;
      }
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
      case WM_DESTROY:
        // The tooltip's hold on the list's messages goes before the label column's.
        area_.reset();
        tips_.reset();
        labels_.reset();
        return FALSE;
      case WM_COMMAND:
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

  // Text widths as the list view draws its cells.
  static TextMeasure string_width(HWND list) {
    return [list](const std::string& text) {
      const tstring t = to_tchar(text);
      return TextSize{static_cast<int>(SendMessage(list, LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(t.c_str()))), 0};
    };
  }

  HINSTANCE instance_;
  const CPU_SYS& sys_;
  std::unique_ptr<TopologyArea> area_;  // the drawing area while the dialog lives
  std::unique_ptr<LabelColumn> labels_;  // the summary list's row labels, kept in sight
  std::unique_ptr<CellTips> tips_;       // the whole texts of its cut cells
};

}  // namespace

void show_main_dialog(void* instance, const CPU_SYS& sys) {
  MainDialog(static_cast<HINSTANCE>(instance), sys).run();
}
