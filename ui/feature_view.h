// The feature view as plain data: every set feature bit that the feature table names, leaf by leaf,
// then the value fields and the TLBs of one record (a package, or one kind of its cores).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "capture/cpu_pkg.h"
#include "ui/summary_list.h"

struct FeatureViewRow {
  std::string where;  // "00000007h EBX[29]", the leaf of a value, or "TLB"
  std::string name;   // the bit's short name; empty for a value or a TLB
  std::string text;   // the bit's description, the value's line, the TLB's line
  friend bool operator==(const FeatureViewRow&, const FeatureViewRow&) = default;
};

// The list's columns (where, name, description) with their least widths at 96 DPI.
std::vector<ListColumn> feature_view_columns();

// The record's rows: its set bits in (leaf, sub-leaf, register, bit) order, each leaf's value fields
// after its bits, then its TLB table.
std::vector<FeatureViewRow> feature_view_rows(const CPU_PKG& record);

// The rows any of whose texts holds `filter`, letters of either case alike ("avx512" keeps AVX-512's
// bits); every row for an empty filter.
std::vector<FeatureViewRow> filter_feature_rows(const std::vector<FeatureViewRow>& rows, std::string_view filter);

// The rows as tab-separated lines for the clipboard, after the header.
std::string feature_clipboard_text(const std::vector<FeatureViewRow>& rows);
