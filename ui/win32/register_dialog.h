// The register dialog: one socket's raw CPUID rows, chosen in its socket list, and on a package of
// several kinds of core one kind's rows, chosen in a kind list beside it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "capture/cpu_sys.h"
#include "ui/register_list.h"
#include "ui/win32/dpi.h"

class RegisterDialog {
 public:
  RegisterDialog(HINSTANCE instance, const CPU_SYS& sys) : instance_(instance), sys_(sys) {}

  // Modal, owned by `owner`; returns once the dialog has been closed.
  void run(HWND owner);

 private:
  template <class Dialog>
  friend INT_PTR CALLBACK object_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR handle(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  void on_init(HWND dialog);
  void on_socket_change();
  void on_kind_change();
  void add_kind_list(HWND dialog);
  void show_package(std::size_t index);
  void on_size(HWND dialog, int width, int height);
  void on_dpi_changed(HWND dialog, const DpiChange& change);
  std::size_t package_count() const;
  void fit_columns();

  HINSTANCE instance_;
  const CPU_SYS& sys_;
  HWND list_ = nullptr;     // the register list, renewed at every opening
  HWND sockets_ = nullptr;  // the socket list
  HWND kind_label_ = nullptr, kinds_ = nullptr;  // the kind list, on a machine with several kinds
  std::vector<RegisterKind> shown_kinds_;        // its entries for the package shown
  const CPU_PKG* shown_ = nullptr;               // the record whose rows the list shows
  RECT list_rect_{}, button_rect_{};  // where the template put them, in the dialog's client area
  SIZE client_{};                     // the client area they were put in
  int dpi_ = USER_DEFAULT_SCREEN_DPI;  // the dialog's, to which those and the columns are scaled
  SIZE least_{};                       // the frame as the template opened it: its smallest
  int least_dpi_ = USER_DEFAULT_SCREEN_DPI;
};

// Appends the package's rows to the register list (or a kind's rows, given the kind's record).
void fill_reg_list(HWND list, const CPU_PKG& pkg);
// Writes the four register texts of a row (cells 2 to 5 of register_cells) into its columns 2 to 5.
void set_reg_cells(HWND list, int row, const std::vector<std::string>& cells);
