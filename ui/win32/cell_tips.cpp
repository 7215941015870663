#include "ui/win32/cell_tips.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "ui/win32/tchar_text.h"

namespace {

// The tool record without the field that version 6 of the common controls added, so that the
// tooltip takes it whichever version the system activates (one without side-by-side assemblies
// keeps version 5 despite the manifest).
const UINT kToolInfoSize = CCSIZEOF_STRUCT(TOOLINFO, lParam);

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

CellTips::CellTips(HWND owner, HWND list, SummaryList shown, TextMeasure measure, int dpi)
    : list_(list), shown_(std::move(shown)), measure_(std::move(measure)), dpi_(dpi) {
  // Shown whether or not the dialog is active, and the texts' ampersands kept.
  tip_ = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                        reinterpret_cast<HINSTANCE>(GetWindowLongPtr(owner, GWLP_HINSTANCE)), nullptr);
  // A long text wraps into lines no wider than the widest column.
  SendMessage(tip_, TTM_SETMAXTIPWIDTH, 0, scaled(kMaxSummaryColumnWidth, dpi_));
  follow();
}

CellTips::~CellTips() {
  if (!IsWindow(tip_)) return;
  remove_tools();
  DestroyWindow(tip_);
}

std::vector<int> CellTips::column_widths() const {
  std::vector<int> widths;
  const int columns = Header_GetItemCount(ListView_GetHeader(list_));
  for (int c = 0; c < columns; ++c) widths.push_back(ListView_GetColumnWidth(list_, c));
  return widths;
}

// The cell's place in the list's client area, below the header, and, once the list has scrolled
// sideways, a cell of a package's column only where the label column drawn over the left edge
// leaves it in sight.
RECT CellTips::cell_rect(const CutCell& cell) const {
  RECT r{};
  if (!ListView_GetSubItemRect(list_, cell.row, cell.column, LVIR_LABEL, &r)) return {};
  RECT client{}, header{};
  GetClientRect(list_, &client);
  GetWindowRect(ListView_GetHeader(list_), &header);
  MapWindowPoints(nullptr, list_, reinterpret_cast<POINT*>(&header), 2);
  client.top = std::max(client.top, header.bottom);
  if (GetScrollPos(list_, SB_HORZ) > 0) {
    const int labels = ListView_GetColumnWidth(list_, 0);
    if (cell.column == 0) {
      r.left = 0;
      r.right = labels;
    } else {
      r.left = std::max(r.left, static_cast<LONG>(labels));
    }
  }
  RECT shown{};
  return IntersectRect(&shown, &r, &client) ? shown : RECT{};
}

void CellTips::remove_tools() {
  for (std::size_t i = 0; i < cut_.size(); ++i) {
    TOOLINFO tool{};
    tool.cbSize = kToolInfoSize;
    tool.hwnd = list_;
    tool.uId = i;
    SendMessage(tip_, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&tool));
  }
  cut_.clear();
  rects_.clear();
}

void CellTips::follow() {
  std::vector<int> widths = column_widths();
  if (widths != widths_) {
    // Other widths cut other cells: a tool for each cell cut now.
    remove_tools();
    widths_ = std::move(widths);
    cut_ = cut_cells(shown_, widths_, measure_, dpi_);
    for (std::size_t i = 0; i < cut_.size(); ++i) {
      tstring text = to_tchar(cut_[i].text);
      rects_.push_back(cell_rect(cut_[i]));
      TOOLINFO tool{};
      tool.cbSize = kToolInfoSize;
      tool.uFlags = TTF_SUBCLASS;
      tool.hwnd = list_;
      tool.uId = i;
      tool.rect = rects_.back();
      tool.lpszText = text.data();
      SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
    }
    return;
  }
  // The same cells, moved by a scroll: only the tools whose cells moved follow them, so that a tip
  // in sight stays through a repaint.
  for (std::size_t i = 0; i < cut_.size(); ++i) {
    const RECT r = cell_rect(cut_[i]);
    if (same(r, rects_[i])) continue;
    rects_[i] = r;
    TOOLINFO tool{};
    tool.cbSize = kToolInfoSize;
    tool.hwnd = list_;
    tool.uId = i;
    tool.rect = r;
    SendMessage(tip_, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&tool));
  }
}
