// The main dialog: the topology drawing, the summary list, and the buttons to the register dialog
// and out of the program.
#include <windows.h>

#include <commctrl.h>

#include "ui/summary_list.h"
#include "ui/win32/dialog_ids.h"
#include "ui/win32/dialogs.h"
#include "ui/win32/list_view.h"
#include "ui/win32/register_dialog.h"
#include "ui/win32/topology_paint.h"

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
    return self == nullptr ? FALSE : self->handle(dialog, message, wparam);
  }

  INT_PTR handle(HWND dialog, UINT message, WPARAM wparam) {
    switch (message) {
      case WM_INITDIALOG: {
        const SummaryList summary = summary_list(sys_);
        init_summary_columns(GetDlgItem(dialog, IDC_SUMMARY_LIST), summary);
        fill_summary_list(GetDlgItem(dialog, IDC_SUMMARY_LIST), summary);
        return TRUE;
      }
      case WM_PAINT:
        paint(GetDlgItem(dialog, IDC_TOPOLOGY));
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

  // Draws into the drawing area, not the dialog; the layout is made before BeginPaint so that
  // EndPaint always follows it.
  void paint(HWND area) {
    const std::vector<PackageDrawing> layout = topology_layout(sys_, 0, 0);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(area, &ps);
    draw_topology(dc, layout);
    EndPaint(area, &ps);
  }

  HINSTANCE instance_;
  const CPU_SYS& sys_;
};

}  // namespace

void show_main_dialog(void* instance, const CPU_SYS& sys) {
  MainDialog(static_cast<HINSTANCE>(instance), sys).run();
}
