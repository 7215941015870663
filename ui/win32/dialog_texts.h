// The dialogs' texts in the run's language: which template a dialog opens from, and the texts its
// controls show, set from the catalogue as the dialog opens.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <utility>

#include "base/catalogue.h"

// The Japanese template's name, or the English one's when the run speaks English. Both builds hold
// both; the resource language already tells the two builds' Japanese templates apart, so the run's
// language picks by name.
LPCTSTR dialog_template(LPCTSTR japanese, LPCTSTR english);

// The dialog's control with that id, -1 (a template's unnamed control) included: the first one.
HWND dialog_control(HWND dialog, int id);

// Sets the caption (id 0) and each control's text from the catalogue, in the shown language.
void set_dialog_texts(HWND dialog, std::initializer_list<std::pair<int, Text>> texts);
