#include "ui/summary_display.h"

#include <algorithm>

#include "base/text_format.h"
#include "capture/recorded_rows.h"
#include "ui/text_wrap.h"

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

SummaryRows summary_rows(const SummaryList& shown, const TextMeasure& measure, int list_width, int dpi) {
  SummaryRows out;
  out.list.columns = shown.columns;
  const int margins = scaled(kCellMargins, dpi);
  auto widest = [&measure](const std::string& header, const std::vector<std::string>& texts) {
    int width = measure(header).width;
    for (const std::string& text : texts) width = std::max(width, measure(text).width);
    return width;
  };
  std::vector<int> widths(shown.columns.size(), 0);
  if (widths.empty()) return out;
  widths[0] = widest(shown.columns[0].text, shown.labels) + margins;
  std::vector<int> natural;
  for (std::size_t p = 0; p + 1 < shown.columns.size(); ++p)
    natural.push_back(widest(shown.columns[p + 1].text, p < shown.cells.size() ? shown.cells[p] : std::vector<std::string>{}) +
                      margins);
  const int room = std::max(0, list_width - widths[0]);
  int total = 0;
  for (int n : natural) total += n;
  std::vector<int> sockets = natural;
  if (total > room && !natural.empty()) {
    // The level that the widest columns are cut to so that all of them together fill the room.
    std::vector<int> sorted = natural;
    std::sort(sorted.begin(), sorted.end());
    int level = 0, below = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      const int rest = static_cast<int>(sorted.size() - i);
      level = (room - below) / rest;
      if (level <= sorted[i]) break;
      below += sorted[i];
      level = sorted[i];
    }
    const int least = scaled(kLeastSummaryColumnWidth, dpi);
    for (std::size_t p = 0; p < sockets.size(); ++p)
      sockets[p] = std::max(std::min(natural[p], level), std::min(natural[p], least));
  }
  total = 0;
  for (int n : sockets) total += n;
  if (!sockets.empty()) {
    if (total <= room) {
      // Every column grows by a share of what is left, so the list has no empty strip at its right.
      const int extra = room - total, share = extra / static_cast<int>(sockets.size());
      for (int& width : sockets) width += share;
      sockets.back() += extra - share * static_cast<int>(sockets.size());
    } else {
      // Scrolled to its end the list shows the last columns whole, the first of them beside the labels.
      int tail = 0;
      std::size_t k = sockets.size();
      while (k > 0 && tail + sockets[k - 1] <= room) tail += sockets[--k];
      if (k < sockets.size()) sockets.back() += room - tail;
    }
  }
  for (std::size_t p = 0; p < sockets.size(); ++p) widths[p + 1] = sockets[p];
  for (std::size_t c = 0; c < widths.size(); ++c) out.list.columns[c].width = widths[c];

  const auto width_of = [&measure](std::string_view line) { return measure(std::string(line)).width; };
  out.list.cells.resize(shown.cells.size());
  for (std::size_t r = 0; r < shown.labels.size(); ++r) {
    std::vector<std::vector<std::string>> lines;
    std::size_t height = 1;
    for (std::size_t p = 0; p < shown.cells.size(); ++p) {
      const std::string& cell = r < shown.cells[p].size() ? shown.cells[p][r] : std::string();
      const int width = p + 1 < widths.size() ? widths[p + 1] - margins : 0;
      lines.push_back(wrap_words(cell, std::max(width, 1), width_of));
      height = std::max(height, lines.back().size());
    }
    for (std::size_t k = 0; k < height; ++k) {
      out.list.labels.push_back(k == 0 ? shown.labels[r] : std::string());
      out.source.push_back(r);
      for (std::size_t p = 0; p < shown.cells.size(); ++p)
        out.list.cells[p].push_back(k < lines[p].size() ? lines[p][k] : std::string());
    }
  }
  return out;
}

std::string summary_clipboard_text(const SummaryList& shown, const std::vector<std::size_t>& rows) {
  std::string out;
  for (std::size_t c = 0; c < shown.columns.size(); ++c) out += (c == 0 ? "" : "\t") + shown.columns[c].text;
  out += "\r\n";
  for (std::size_t r = 0; r < shown.labels.size(); ++r) {
    if (!rows.empty() && std::find(rows.begin(), rows.end(), r) == rows.end()) continue;
    out += shown.labels[r];
    for (const auto& cells : shown.cells) out += "\t" + (r < cells.size() ? cells[r] : std::string());
    out += "\r\n";
  }
  return out;
}
