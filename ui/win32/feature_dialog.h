// The feature view: for the chosen socket and kind of core, every set feature bit the table names,
// the value fields and the TLBs, with a filter box; resizable and DPI-aware like the other dialogs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "capture/cpu_sys.h"
#include "ui/feature_view.h"
#include "ui/register_list.h"

class FeatureDialog {
 public:
  FeatureDialog(HINSTANCE instance, const CPU_SYS& sys) : instance_(instance), sys_(sys) {}

  // Modal, owned by `owner`; returns once the dialog has been closed.
  void run(HWND owner);

 private:
  template <class Dialog>
  friend INT_PTR CALLBACK object_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR handle(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  void on_init(HWND dialog);
  void show_socket(std::size_t index);
  void show_record(const CPU_PKG& record);
  void show_rows();
  void place(int width, int height);
  void copy(bool selection);

  HINSTANCE instance_;
  const CPU_SYS& sys_;
  HWND dialog_ = nullptr, list_ = nullptr, sockets_ = nullptr, kinds_ = nullptr, filter_ = nullptr;
  std::vector<RegisterKind> kinds_shown_;   // the kind list's entries for the socket shown
  std::vector<FeatureViewRow> rows_;        // the record's rows
  std::vector<FeatureViewRow> shown_rows_;  // those the filter keeps, as the list shows them
  SIZE least_{};                            // the frame's size as the template opens it: its smallest
  int dpi_ = USER_DEFAULT_SCREEN_DPI;
};
