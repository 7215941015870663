// The DPI a window is drawn at, and the message that tells a window of a new one (a move to a
// screen of another scaling, or a change of the scaling).
#pragma once

#include <windows.h>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// GetDpiForWindow where user32 has it (Windows 10 from version 1607, Wine), looked up at run time so
// that the program still starts on older systems; there, the screen's logical pixels per inch, which
// a DPI-aware program gets for all its windows.
int window_dpi(HWND window);

// What WM_DPICHANGED says: the new DPI and where the system suggests the window now stands.
struct DpiChange {
  int dpi;
  RECT suggested;
};
DpiChange dpi_change(WPARAM wparam, LPARAM lparam);

// A length in pixels at one DPI, in pixels at another.
int rescaled(int pixels, int from_dpi, int to_dpi);
RECT rescaled(const RECT& r, int from_dpi, int to_dpi);
// Answers WM_GETMINMAXINFO with the frame `least`, measured at `least_dpi`, at the window's `dpi`;
// false (the system's answer stands) while no least size is known.
bool answer_least_size(LPARAM lparam, SIZE least, int least_dpi, int dpi);
