// The drawing area of the main dialog: paints the topology view, and scrolls it with its scroll bars,
// the mouse wheel and the keyboard when the picture is larger than the area.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "capture/cpu_sys.h"
#include "ui/topology_layout.h"

// The font the drawing's texts are in: the dialog's own, at every DPI, rather than the paint
// context's default.
HFONT drawing_font(HWND area);
// Text sizes in that font, as the area draws them: what its picture is laid out with.
TextMeasure measure_in(HWND area);

class TopologyArea {
 public:
  // Takes over the messages of the dialog's drawing area (a static control) and lays the machine out
  // for the area's size at `dpi`, the dialog's.
  TopologyArea(HWND area, const CPU_SYS& sys, int dpi);
  ~TopologyArea();
  TopologyArea(const TopologyArea&) = delete;
  TopologyArea& operator=(const TopologyArea&) = delete;

  // Paints the area now, with the view scrolled to the current position (BeginPaint on the area).
  void paint();
  // A wheel turn that reached the dialog; wheel_delta as in WM_MOUSEWHEEL, horizontal for
  // WM_MOUSEHWHEEL or with Shift held.
  void wheel(int wheel_delta, bool horizontal);

  // Lays the machine out again for the area's size now and `dpi`, keeping the scroll position where
  // the picture still reaches.
  void relayout(int dpi);
  // The smallest client height, up to `most`, at which the whole picture fits `width` without a
  // scroll bar; `most` when none does.
  int height_for(int width, int most);

  const TopologyView& view() const { return view_; }

 private:
  static LRESULT CALLBACK area_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  void scroll(int bar, int position);
  void scroll_by(int bar, int delta);
  void on_scroll(int bar, WPARAM wparam);
  void update_bars();
  TopologyView view_for(int width, int height);
  TextSize measure(const std::string& text);

  HWND area_;
  WNDPROC original_;
  const CPU_SYS& sys_;
  std::vector<std::vector<std::string>> labels_;
  int dpi_;
  std::map<std::string, TextSize> sizes_;  // the texts measured so far, in the font of the area
  HDC measure_dc_ = nullptr;               // where they are measured, with that font selected
  HGDIOBJ measure_previous_ = nullptr;
  void forget_measures();
  TopologyView view_;
  int x_ = 0, y_ = 0;  // the picture's pixel at the area's top-left corner
};
