// Where a dialog and its controls stand.
#pragma once

#include <windows.h>

// Where a dialog opens: centred on its owner, or on the screen's work area when it has none, and
// moved back inside the work area where that would put it past an edge.
void centre_on_owner(HWND dialog);
// A control's rectangle in its dialog's client area.
RECT rect_in_dialog(HWND dialog, HWND control);
// Moves and sizes a window to `r`, in its parent's coordinates (the screen's for a dialog).
void place_at(HWND window, const RECT& r);
