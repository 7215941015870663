// Where a dialog opens: centred on its owner, or on the screen's work area when it has none, and
// moved back inside the work area where that would put it past an edge.
#pragma once

#include <windows.h>

void centre_on_owner(HWND dialog);
