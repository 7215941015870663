// The whole text of every summary cell that its column cuts, in a tooltip over the cell.
#pragma once

#include <windows.h>

#include <vector>

#include "ui/summary_display.h"

class CellTips {
 public:
  // A tooltip owned by `owner` over the cells of `list`, which shows `shown`; `measure` measures a
  // text as the list draws it, at `dpi`.
  CellTips(HWND owner, HWND list, SummaryList shown, TextMeasure measure, int dpi);
  ~CellTips();  // destroys the tooltip, which lets go of the list's mouse messages
  CellTips(const CellTips&) = delete;
  CellTips& operator=(const CellTips&) = delete;

  // Puts the tips over the cells where the list now draws them, for the widths its columns now
  // have; the list's paint calls it first, as a scroll or a widened column repaints the list.
  void follow();

 private:
  std::vector<int> column_widths() const;
  RECT cell_rect(const CutCell& cell) const;
  void remove_tools();

  HWND list_;
  HWND tip_;
  SummaryList shown_;
  TextMeasure measure_;
  int dpi_;
  std::vector<int> widths_;   // the widths that cut_ was found for
  std::vector<CutCell> cut_;  // tool i is over cut_[i]
  std::vector<RECT> rects_;   // and stands at rects_[i], in the list's client area
};
