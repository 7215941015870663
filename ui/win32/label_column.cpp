#include "ui/win32/label_column.h"

#include <algorithm>

namespace {

// The list's own text inset in a cell, so the labels stand where the list drew them before scrolling.
constexpr int kTextInset = 7;

}  // namespace

LabelColumn::LabelColumn(HWND list) : list_(list), header_(ListView_GetHeader(list)) {
  SetWindowLongPtr(list_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  original_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelColumn::list_proc)));
  if (header_ != nullptr) {
    SetWindowLongPtr(header_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    header_original_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(header_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelColumn::header_proc)));
  }
}

LabelColumn::~LabelColumn() {
  if (header_original_ != nullptr && IsWindow(header_))
    SetWindowLongPtr(header_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(header_original_));
  if (IsWindow(list_)) SetWindowLongPtr(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
}

LRESULT CALLBACK LabelColumn::list_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<LabelColumn*>(GetWindowLongPtr(window, GWLP_USERDATA));
  const int before = GetScrollPos(window, SB_HORZ);
  const LRESULT result = CallWindowProc(self->original_, window, message, wparam, lparam);
  if (!self->snapping_ && GetScrollPos(window, SB_HORZ) != before) {
    self->snapping_ = true;
    self->snap(before);
    self->snapping_ = false;
  }
  // The list moves what it has drawn when it scrolls, the drawn-over labels with it, and moves its
  // header window, the drawn-over header cell with it: a sideways move repaints both instead.
  if (GetScrollPos(window, SB_HORZ) != before) {
    InvalidateRect(window, nullptr, TRUE);
    if (self->header_ != nullptr) InvalidateRect(self->header_, nullptr, TRUE);
  }
  return result;
}

// A sideways scroll goes on to where a column begins right beside the labels, in the direction it
// moved, so that the labels drawn over the left edge never hide a column's first letters or its
// header; the columns are laid out so that the list's last position is such a place.
void LabelColumn::snap(int before) {
  const int now = GetScrollPos(list_, SB_HORZ);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  GetScrollInfo(list_, SB_HORZ, &info);
  const int last = std::max(0, info.nMax - static_cast<int>(info.nPage) + 1);
  // Where each socket's column begins, less the labels' width: the places a scroll may stop.
  const int columns = Header_GetItemCount(header_);
  int target = now > before ? last : 0;
  for (int c = 1, edge = 0; c < columns; edge += ListView_GetColumnWidth(list_, c), ++c) {
    if (now > before && edge >= now) {
      target = std::min(edge, last);
      break;
    }
    if (now < before && edge <= now) target = edge;
  }
  if (target != now) ListView_Scroll(list_, target - now, 0);
}

LRESULT CALLBACK LabelColumn::header_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<LabelColumn*>(GetWindowLongPtr(window, GWLP_USERDATA));
  const LRESULT result = CallWindowProc(self->header_original_, window, message, wparam, lparam);
  if (message == WM_PAINT && wparam == 0 && GetScrollPos(self->list_, SB_HORZ) > 0) self->draw_header_cell();
  return result;
}

LRESULT LabelColumn::custom_draw(const NMCUSTOMDRAW& draw) {
  if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYPOSTPAINT;
  if (draw.dwDrawStage == CDDS_POSTPAINT && GetScrollPos(list_, SB_HORZ) > 0) draw_labels(draw.hdc);
  return CDRF_DODEFAULT;
}

void LabelColumn::draw_labels(HDC dc) {
  const int width = ListView_GetColumnWidth(list_, 0);
  RECT client{};
  GetClientRect(list_, &client);
  const int rows = ListView_GetItemCount(list_);
  const int first = ListView_GetTopIndex(list_);
  const int last = std::min(rows, first + ListView_GetCountPerPage(list_) + 1);
  const int saved = SaveDC(dc);
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkMode(dc, OPAQUE);
  for (int r = first; r < last; ++r) {
    RECT row{};
    ListView_GetItemRect(list_, r, &row, LVIR_BOUNDS);
    RECT cell{0, row.top, width, row.bottom};
    FillRect(dc, &cell, GetSysColorBrush(COLOR_WINDOW));
    TCHAR text[256] = {};
    ListView_GetItemText(list_, r, 0, text, 256);
    RECT inset = cell;
    inset.left += kTextInset;
    DrawText(dc, text, -1, &inset, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  // A line where the labels end, so that the cells scrolling under them read as passing behind.
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ previous = SelectObject(dc, pen);
  MoveToEx(dc, width - 1, client.top, nullptr);
  LineTo(dc, width - 1, client.bottom);
  SelectObject(dc, previous);
  DeleteObject(pen);
  RestoreDC(dc, saved);
}

// The list scrolls its header by moving the header window left; the first cell is the header's own
// drawing of it, printed again where the list's left edge is.
void LabelColumn::draw_header_cell() {
  RECT cell{};
  if (!Header_GetItemRect(header_, 0, &cell)) return;
  POINT edge{0, 0};
  MapWindowPoints(list_, header_, &edge, 1);
  HDC dc = GetDC(header_);
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, edge.x, cell.top, edge.x + (cell.right - cell.left), cell.bottom);
  SetViewportOrgEx(dc, edge.x - cell.left, 0, nullptr);
  SendMessage(header_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  RestoreDC(dc, saved);
  ReleaseDC(header_, dc);
}
