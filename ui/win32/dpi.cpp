#include "ui/win32/dpi.h"

int window_dpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi_for_window = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandle(TEXT("user32.dll")), "GetDpiForWindow")));
  if (get_dpi_for_window != nullptr)
    if (const UINT dpi = get_dpi_for_window(window); dpi != 0) return static_cast<int>(dpi);
  HDC dc = GetDC(window);
  const int dpi = dc == nullptr ? 0 : GetDeviceCaps(dc, LOGPIXELSY);
  if (dc != nullptr) ReleaseDC(window, dc);
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

DpiChange dpi_change(WPARAM wparam, LPARAM lparam) {
  // The high and low words carry the same DPI, for the y and the x axis.
  return {HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam)};
}

int rescaled(int pixels, int from_dpi, int to_dpi) { return MulDiv(pixels, to_dpi, from_dpi); }

RECT rescaled(const RECT& r, int from_dpi, int to_dpi) {
  return {rescaled(r.left, from_dpi, to_dpi), rescaled(r.top, from_dpi, to_dpi), rescaled(r.right, from_dpi, to_dpi),
          rescaled(r.bottom, from_dpi, to_dpi)};
}

bool answer_least_size(LPARAM lparam, SIZE least, int least_dpi, int dpi) {
  if (least.cx == 0) return false;
  reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = {rescaled(least.cx, least_dpi, dpi), rescaled(least.cy, least_dpi, dpi)};
  return true;
}
