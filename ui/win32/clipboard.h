// Text for the clipboard, and the copy keys and menu that the dialogs' lists share.
#pragma once

#include <windows.h>

#include <string>

// Puts UTF-8 text on the clipboard as Unicode text (CF_UNICODETEXT), in both builds, so that every
// program reads the Japanese texts whatever its code page; false when the clipboard is held elsewhere.
bool copy_to_clipboard(HWND owner, const std::string& text);

// Makes Ctrl+C in `list` send its dialog WM_COMMAND IDM_COPY, as the copy menu's first entry does.
void add_copy_key(HWND list);

// The copy menu of a dialog's list at `where` (screen coordinates; -1, -1 as WM_CONTEXTMENU brings it
// from the keyboard: near the list's top-left corner): IDM_COPY, unavailable without a selection, and
// IDM_COPY_ALL, each sent to `dialog` as WM_COMMAND.
void show_copy_menu(HWND dialog, HWND list, POINT where, bool selection);
