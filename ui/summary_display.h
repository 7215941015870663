// The summary list as the dialog shows it: the same cells with their control characters left out
// (the summary file and the report keep them), a name for a processor without a brand string, and
// columns as wide as their texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "capture/cpu_sys.h"
#include "ui/summary_list.h"
#include "ui/topology_layout.h"

// The widest a column grows to fit its texts; wider texts show in full when the column is widened.
constexpr int kMaxSummaryColumnWidth = 480;

// The text without its control characters (tabs, line feeds and the rest below U+0020, and DEL).
std::string without_controls(std::string_view text);

// For a package whose brand cell is empty: the vendor string of leaf 0 with family, model and
// stepping, e.g. "GenuineIntel Family 4,Model 8,Stepping 0"; empty when leaf 0 has no vendor.
std::string unbranded_name(const CPU_PKG& pkg);

// `list` as summary_list made it for `sys`, cleaned for display; every column at least as wide as
// before and as wide as its widest text (measured by `measure`, plus the cell's margins) up to
// kMaxSummaryColumnWidth. The widths, the margins and that limit are for 96 DPI and scaled to `dpi`,
// the list's, whose pixels `measure` counts.
SummaryList displayed_summary(const CPU_SYS& sys, SummaryList list, const TextMeasure& measure,
                              int dpi = kBaseDpi);

// The narrowest a socket's column gets (at 96 DPI) when the list is too narrow for every column's
// texts: its texts continue on further rows, and the list scrolls sideways instead.
constexpr int kLeastSummaryColumnWidth = 200;

// The summary list as the dialog lays it out in a list `list_width` pixels wide (its client area):
// every text whole. The labels' column is as wide as its texts; the sockets' columns as wide as their
// texts where they all fit, else sharing the width (a column whose texts need less keeps what they
// need), none narrower than kLeastSummaryColumnWidth unless its texts are; the columns then widened
// so that they fill the list, or, where the list scrolls, so that scrolled to its end the list shows
// whole columns. A cell wider than its column continues on the rows after it, under the same label,
// which those rows leave empty.
struct SummaryRows {
  SummaryList list;                // columns with their widths; labels and cells row by row as shown
  std::vector<std::size_t> source;  // source[r]: the row of the summary that shown row r belongs to
};
SummaryRows summary_rows(const SummaryList& shown, const TextMeasure& measure, int list_width, int dpi = kBaseDpi);

// The rows of `shown` (as displayed_summary made it) as text for the clipboard: the header, then one
// line a row with its cells whole, tab separated; only the rows in `rows` when it is not empty.
std::string summary_clipboard_text(const SummaryList& shown, const std::vector<std::size_t>& rows = {});

// A cell whose text its column cuts, and the whole text, for a tooltip.
struct CutCell {
  int row;
  int column;  // 0 is the labels' column, p + 1 package p's
  std::string text;
  friend bool operator==(const CutCell&, const CutCell&) = default;
};

// The cells of `list` (as displayed_summary made it), the labels included, whose texts measured by
// `measure` plus the cell's margins (scaled to `dpi`) are wider than their columns are now (`widths`,
// pixels, column 0 first; a column without a width is left out), in row order.
std::vector<CutCell> cut_cells(const SummaryList& list, const std::vector<int>& widths, const TextMeasure& measure,
                               int dpi = kBaseDpi);
