// Keeps the row labels of a report-view list in sight when the list scrolls sideways: once the list
// has scrolled, its first column is drawn again over the left edge after every paint.
#pragma once

#include <windows.h>

#include <commctrl.h>

class LabelColumn {
 public:
  // Takes over the list's scroll messages, so that a sideways scroll repaints the whole list.
  explicit LabelColumn(HWND list);
  ~LabelColumn();
  LabelColumn(const LabelColumn&) = delete;
  LabelColumn& operator=(const LabelColumn&) = delete;

  // The list's NM_CUSTOMDRAW, which reaches its parent; returns what the parent returns for it.
  LRESULT custom_draw(const NMCUSTOMDRAW& draw);

 private:
  static LRESULT CALLBACK list_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void draw_labels(HDC dc);

  HWND list_;
  WNDPROC original_;
};
