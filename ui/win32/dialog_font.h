// A dialog font that has the glyphs of the dialog's texts, in every locale.
#pragma once

#include <windows.h>

// Where the template's font lacks glyphs of the dialog's texts (its face is missing and the system
// fell back to one without Japanese, as Wine does outside a Japanese locale), gives the dialog and its
// controls the first installed font of the same size that has them: the Japanese UI fonts every
// Windows edition ships, then the fonts the setup installs for Wine.
void give_dialog_a_font_with_glyphs(HWND dialog);

// A dialog's WM_GETFONT answered with the font chosen above, which the dialog manager would not
// give (true, with the answer set, when there is one); every dialog procedure asks it first.
bool answer_dialog_font(HWND dialog, UINT message);
// Called at WM_DESTROY: the dialog lets go of the chosen font, which the program keeps.
void forget_dialog_font(HWND dialog);

// The width in pixels of a control's own text drawn in `font`.
int text_width(HWND control, HFONT font);

// The procedure of a modal dialog object: the object that run() passed to DialogBoxParam gets every
// message the font fallback does not answer, through its `handle`.
template <class Dialog>
INT_PTR CALLBACK object_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) SetWindowLongPtr(dialog, DWLP_USER, lparam);
  if (answer_dialog_font(dialog, message)) return TRUE;
  if (message == WM_NCDESTROY) forget_dialog_font(dialog);
  auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  return self == nullptr ? FALSE : self->handle(dialog, message, wparam, lparam);
}
