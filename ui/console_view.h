// The Linux host's front end: the summary list as an aligned table and the topology as text boxes.
#pragma once

#include <string>
#include <string_view>

#include "capture/cpu_sys.h"

// Core text, ready for a UTF-8 terminal, its lines within `columns` display columns; 0 gives the layout
// of 120 columns that files and pipes have always had.
std::string console_view(const CPU_SYS& sys, int columns = 0);

// Text re-broken so that no line passes `columns` display columns: each line breaks at spaces and
// between Japanese characters, never inside a word, and goes on under its own text (after a two-space
// gap, as a description stands beside its option) or under its first word.
std::string wrap_text(std::string_view text, int columns);

// The width the console fits: the terminal's when the view goes to one (80 where its size cannot be
// read), else the COLUMNS variable when it holds a number, else 0. Widths stand between kLeastColumns
// and kMostColumns.
constexpr int kLeastColumns = 20, kMostColumns = 1000;
int console_columns(bool terminal, int terminal_width, const char* columns_variable);

// Terminal columns that UTF-8 text takes: two for East Asian wide and fullwidth characters, one for
// the rest.
int terminal_columns(std::string_view text);
