#include "ui/win32/topology_area.h"

#include <algorithm>

#include "ui/win32/tchar_text.h"
#include "ui/win32/topology_paint.h"

namespace {

constexpr int kLine = 16;  // pixels per arrow key or scroll bar arrow

}  // namespace

HFONT drawing_font(HWND area) {
  const auto font = reinterpret_cast<HFONT>(SendMessage(GetParent(area), WM_GETFONT, 0, 0));
  return font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

TextMeasure measure_in(HWND area) {
  return [area](const std::string& text) {
    const tstring t = to_tchar(text);
    HDC dc = GetDC(area);
    const HGDIOBJ previous = SelectObject(dc, drawing_font(area));
    SIZE size{};
    GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(area, dc);
    return TextSize{static_cast<int>(size.cx), static_cast<int>(size.cy)};
  };
}

TopologyArea::TopologyArea(HWND area, const CPU_SYS& sys, int dpi)
    : area_(area), sys_(sys), labels_(core_kind_labels(sys)), dpi_(dpi) {
  RECT client{};
  GetClientRect(area_, &client);
  view_ = view_for(client.right, client.bottom);
  SetWindowLongPtr(area_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  original_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(area_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TopologyArea::area_proc)));
  update_bars();
}

// A layout measures every number many times over, and the main dialog lays out again as its frame
// is dragged: each text is measured once.
TextSize TopologyArea::measure(const std::string& text) {
  const auto found = sizes_.find(text);
  if (found != sizes_.end()) return found->second;
  // In one memory context with the drawing's font selected, kept while the DPI stays.
  if (measure_dc_ == nullptr) {
    measure_dc_ = CreateCompatibleDC(nullptr);
    if (measure_dc_ == nullptr) return measure_in(area_)(text);
    measure_previous_ = SelectObject(measure_dc_, drawing_font(area_));
  }
  const tstring t = to_tchar(text);
  SIZE extent{};
  GetTextExtentPoint32(measure_dc_, t.c_str(), static_cast<int>(t.size()), &extent);
  const TextSize size{static_cast<int>(extent.cx), static_cast<int>(extent.cy)};
  sizes_.emplace(text, size);
  return size;
}

void TopologyArea::forget_measures() {
  sizes_.clear();
  if (measure_dc_ == nullptr) return;
  SelectObject(measure_dc_, measure_previous_);
  DeleteDC(measure_dc_);
  measure_dc_ = nullptr;
}

TopologyView TopologyArea::view_for(int width, int height) {
  return topology_view(sys_, labels_, width, height, [this](const std::string& text) { return measure(text); },
                       GetSystemMetrics(SM_CXVSCROLL), dpi_);
}

void TopologyArea::relayout(int dpi) {
  if (dpi != dpi_) forget_measures();
  dpi_ = dpi;
  // The whole client area, the scroll bars that it shows now included: the layout takes them out
  // again where the picture needs them.
  RECT client{};
  GetClientRect(area_, &client);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  const LONG_PTR style = GetWindowLongPtr(area_, GWL_STYLE);
  view_ = view_for(client.right + ((style & WS_VSCROLL) ? bar : 0), client.bottom + ((style & WS_HSCROLL) ? bar : 0));
  x_ = std::clamp(x_, 0, std::max(view_.width - view_.view_width, 0));
  y_ = std::clamp(y_, 0, std::max(view_.height - view_.view_height, 0));
  if (!view_.horizontal_bar) x_ = 0;
  if (!view_.vertical_bar) y_ = 0;
  update_bars();
  InvalidateRect(area_, nullptr, TRUE);
}

int TopologyArea::height_for(int width, int most) {
  auto fits = [&](int height) {
    const TopologyView view = view_for(width, height);
    return !view.horizontal_bar && !view.vertical_bar;
  };
  if (!fits(most)) return most;
  // A taller area never needs a bar that a shorter one does not: the lowest height that fits.
  int low = 0, high = most;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (fits(middle)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return high;
}

TopologyArea::~TopologyArea() {
  if (IsWindow(area_)) SetWindowLongPtr(area_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
  forget_measures();
}

void TopologyArea::update_bars() {
  // The drawing takes the focus with Tab, as every control of the dialog does, and with a click where
  // its picture scrolls, so that the keys reach it.
  SetWindowLongPtr(area_, GWL_STYLE, GetWindowLongPtr(area_, GWL_STYLE) | WS_TABSTOP);
  ShowScrollBar(area_, SB_HORZ, view_.horizontal_bar);
  ShowScrollBar(area_, SB_VERT, view_.vertical_bar);
  auto set = [this](int bar, int extent, int page, int position) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = extent - 1;
    info.nPage = static_cast<UINT>(std::max(page, 0));
    info.nPos = position;
    SetScrollInfo(area_, bar, &info, TRUE);
  };
  if (view_.horizontal_bar) set(SB_HORZ, view_.width, view_.view_width, x_);
  if (view_.vertical_bar) set(SB_VERT, view_.height, view_.view_height, y_);
}

void TopologyArea::paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(area_, &ps);
  // The area shares its parent's clipping; the picture must not run out over the other controls.
  RECT client{};
  GetClientRect(area_, &client);
  IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
  // Drawn afresh over the dialog's ground every time, so that a resize leaves no trace of the edges
  // the picture had; the texts in the dialog's own font, which the layout measured them in.
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const HGDIOBJ font = SelectObject(dc, drawing_font(area_));
  POINT previous{};
  SetWindowOrgEx(dc, x_, y_, &previous);
  draw_view(dc, view_, [this](const std::string& text) { return measure(text); });
  SetWindowOrgEx(dc, previous.x, previous.y, nullptr);
  SelectObject(dc, font);
  EndPaint(area_, &ps);
}

void TopologyArea::scroll(int bar, int position) {
  const bool horizontal = bar == SB_HORZ;
  if (horizontal ? !view_.horizontal_bar : !view_.vertical_bar) return;
  const int last = horizontal ? view_.width - view_.view_width : view_.height - view_.view_height;
  int& current = horizontal ? x_ : y_;
  position = std::clamp(position, 0, std::max(last, 0));
  if (position == current) return;
  current = position;
  SetScrollPos(area_, bar, position, TRUE);
  InvalidateRect(area_, nullptr, TRUE);
}

void TopologyArea::scroll_by(int bar, int delta) { scroll(bar, (bar == SB_HORZ ? x_ : y_) + delta); }

void TopologyArea::wheel(int wheel_delta, bool horizontal) {
  const int bar = horizontal || !view_.vertical_bar ? SB_HORZ : SB_VERT;
  // Three lines per notch, as the system scrolls text; up and left for a turn away from the user.
  const int delta = -wheel_delta * 3 * kLine / WHEEL_DELTA;
  scroll_by(bar, bar == SB_HORZ && horizontal ? -delta : delta);
}

void TopologyArea::on_scroll(int bar, WPARAM wparam) {
  const int page = bar == SB_HORZ ? view_.view_width : view_.view_height;
  switch (LOWORD(wparam)) {
    case SB_LINEUP: scroll_by(bar, -kLine); break;
    case SB_LINEDOWN: scroll_by(bar, kLine); break;
    case SB_PAGEUP: scroll_by(bar, -page); break;
    case SB_PAGEDOWN: scroll_by(bar, page); break;
    case SB_TOP: scroll(bar, 0); break;
    case SB_BOTTOM: scroll(bar, bar == SB_HORZ ? view_.width : view_.height); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(area_, bar, &info);
      scroll(bar, info.nTrackPos);
      break;
    }
    default: break;
  }
}

LRESULT CALLBACK TopologyArea::area_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<TopologyArea*>(GetWindowLongPtr(window, GWLP_USERDATA));
  return self->handle(message, wparam, lparam);
}

LRESULT TopologyArea::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      paint();
      return 0;
    case WM_HSCROLL:
      on_scroll(SB_HORZ, wparam);
      return 0;
    case WM_VSCROLL:
      on_scroll(SB_VERT, wparam);
      return 0;
    case WM_MOUSEWHEEL:
      wheel(GET_WHEEL_DELTA_WPARAM(wparam), (GET_KEYSTATE_WPARAM(wparam) & MK_SHIFT) != 0);
      return 0;
    case WM_MOUSEHWHEEL:
      wheel(GET_WHEEL_DELTA_WPARAM(wparam), true);
      return 0;
    case WM_LBUTTONDOWN:
      if (view_.horizontal_bar || view_.vertical_bar) SetFocus(area_);
      break;
    case WM_GETDLGCODE:
      // A control that Tab stops at, not a static text that it passes over; the arrows scroll it.
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      switch (wparam) {
        case VK_LEFT: scroll_by(SB_HORZ, -kLine); return 0;
        case VK_RIGHT: scroll_by(SB_HORZ, kLine); return 0;
        case VK_UP: scroll_by(SB_VERT, -kLine); return 0;
        case VK_DOWN: scroll_by(SB_VERT, kLine); return 0;
        case VK_PRIOR: scroll_by(SB_VERT, -view_.view_height); return 0;
        case VK_NEXT: scroll_by(SB_VERT, view_.view_height); return 0;
        case VK_HOME:
          scroll(SB_HORZ, 0);
          scroll(SB_VERT, 0);
          return 0;
        case VK_END:
          scroll(SB_HORZ, view_.width);
          scroll(SB_VERT, view_.height);
          return 0;
        default: break;
      }
      break;
    default: break;
  }
  return CallWindowProc(original_, area_, message, wparam, lparam);
}
