#include "ui/summary_display.h"

#include <algorithm>

#include "base/text_format.h"
#include "capture/recorded_rows.h"

namespace {

// The list view leaves this much room around a cell's text.
constexpr int kCellMargins = 16;

}  // namespace

std::string without_controls(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) out += c;
  }
  return out;
}

std::string unbranded_name(const CPU_PKG& pkg) {
  std::string vendor = vendor_bytes(pkg);
  // Untrusted bytes: only printable ASCII stands in the name.
  vendor.erase(std::remove_if(vendor.begin(), vendor.end(), [](char c) { return c < 0x21 || c > 0x7E; }),
               vendor.end());
  if (vendor.empty()) return {};
  const std::optional<REG32> leaf1 = recorded_answer(pkg, 1);
  if (!leaf1) return vendor;
  const SIGNATURE sig = signature(leaf1->eax);
  return strf("%s Family %x,Model %x,Stepping %x", vendor.c_str(), sig.family, sig.model, sig.stepping);
}

SummaryList displayed_summary(const CPU_SYS& sys, SummaryList list, const TextMeasure& measure, int dpi) {
  for (std::size_t p = 0; p < list.cells.size(); ++p) {
    for (std::string& cell : list.cells[p]) cell = without_controls(cell);
    if (!list.cells[p].empty() && list.cells[p][0].empty() && p < sys.packages().size())
      list.cells[p][0] = unbranded_name(*sys.packages()[p]);
  }
  for (std::string& label : list.labels) label = without_controls(label);
  auto fit = [&measure, dpi](ListColumn& column, const std::vector<std::string>& texts) {
    int widest = measure(column.text).width;
    for (const std::string& text : texts) widest = std::max(widest, measure(text).width);
    column.width = std::max(scaled(column.width, dpi),
                            std::min(widest + scaled(kCellMargins, dpi), scaled(kMaxSummaryColumnWidth, dpi)));
  };
  if (!list.columns.empty()) fit(list.columns[0], list.labels);
  for (std::size_t p = 0; p < list.cells.size() && p + 1 < list.columns.size(); ++p)
    fit(list.columns[p + 1], list.cells[p]);
  return list;
}

std::vector<CutCell> cut_cells(const SummaryList& list, const std::vector<int>& widths, const TextMeasure& measure,
                               int dpi) {
  auto text_at = [&list](std::size_t row, std::size_t column) -> const std::string* {
    if (column == 0) return row < list.labels.size() ? &list.labels[row] : nullptr;
    const std::size_t p = column - 1;
    return p < list.cells.size() && row < list.cells[p].size() ? &list.cells[p][row] : nullptr;
  };
  std::size_t rows = list.labels.size();
  for (const auto& cells : list.cells) rows = std::max(rows, cells.size());
  std::vector<CutCell> cut;
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const std::string* text = text_at(r, c);
      if (text != nullptr && !text->empty() && measure(*text).width + scaled(kCellMargins, dpi) > widths[c])
        cut.push_back({static_cast<int>(r), static_cast<int>(c), *text});
    }
  return cut;
}
