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
