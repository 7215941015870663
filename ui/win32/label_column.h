// Keeps the row labels of a report-view list, and the header cell above them, in sight when the
// list scrolls sideways: once the list has scrolled, its first column is drawn again over the left
// edge after every paint, and so is the header's first cell.
#pragma once

#include <windows.h>

#include <commctrl.h>

class LabelColumn {
 public:
  // Takes over the scroll messages of the list and the paint of its header, so that a sideways
  // scroll repaints both whole.
  explicit LabelColumn(HWND list);
  ~LabelColumn();
  LabelColumn(const LabelColumn&) = delete;
  LabelColumn& operator=(const LabelColumn&) = delete;

  // The list's NM_CUSTOMDRAW, which reaches its parent; returns what the parent returns for it.
  LRESULT custom_draw(const NMCUSTOMDRAW& draw);

 private:
  static LRESULT CALLBACK list_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK header_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void draw_labels(HDC dc);
  void snap(int before);
  void draw_header_cell();

  HWND list_;
  HWND header_;
  WNDPROC original_;
  WNDPROC header_original_ = nullptr;
  bool snapping_ = false;  // while the list scrolls on to a column's edge
};
