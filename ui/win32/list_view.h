// Filling a report-view list view from view-model texts.
#pragma once

#include <windows.h>

#include <string>

#include "ui/summary_list.h"

void insert_column(HWND list, int index, const ListColumn& column);
// Appends row `row` with its column 0 text; the row's lParam is its index.
void insert_row(HWND list, int row, const std::string& text);
void set_cell(HWND list, int row, int column, const std::string& text);
