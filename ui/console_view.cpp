#include "ui/console_view.h"

#include <algorithm>
#include <vector>

#include "base/text_format.h"
#include "ui/summary_list.h"
#include "ui/topology_layout.h"

namespace {

// Lines stay within a usual wide terminal: wider content moves to further bands, long cells wrap.
constexpr int kLineColumns = 120;
constexpr int kCellColumns = 48;

struct Range {
  char32_t first, last;
};

// East Asian Wide and Fullwidth blocks; halfwidth katakana (FF61..FF9F) stays narrow.
constexpr Range kWideRanges[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

int char_columns(char32_t cp) {
  if (cp >= 0x0300 && cp <= 0x036F) return 0;  // combining marks sit on the character before
  for (const Range& range : kWideRanges)
    if (cp >= range.first && cp <= range.last) return 2;
  return 1;
}

// A cell as the terminal may show it: tabs and line ends dropped, brand bytes shown as the characters
// of the same number (as the wide build shows them), and every other control character, which a
// recorded brand could smuggle in as a terminal command, replaced by '?'.
std::string terminal_text(std::string_view cell) {
  std::string out;
  for (std::size_t pos = 0; pos < cell.size();) {
    char32_t cp = next_code_point(cell, pos);
    if (cp == '\t' || cp == '\n' || cp == '\r') continue;
    if (cp >= kBrandByteBase + 0x80 && cp <= kBrandByteBase + 0xFF) cp -= kBrandByteBase;
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) cp = '?';
    append_utf8(out, cp);
  }
  return out;
}

void pad_to(std::string& out, std::string_view text, int columns) {
  out += text;
  out.append(static_cast<std::size_t>(std::max(0, columns - terminal_columns(text))), ' ');
}

void rtrim(std::string& line) {
  line.erase(line.find_last_not_of(' ') + 1);
}

// Splits text into lines of at most `columns`, at the last space that fits, else mid-word.
std::vector<std::string> wrap(const std::string& text, int columns) {
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (terminal_columns(rest) > columns) {
    std::size_t pos = 0, fit = 0, space = std::string_view::npos;
    int used = 0;
    while (pos < rest.size()) {
      std::size_t next = pos;
      const char32_t cp = next_code_point(rest, next);
      used += char_columns(cp);
      if (used > columns) break;
      if (cp == ' ') space = pos;
      pos = next;
      fit = pos;
    }
    const std::size_t cut = space != std::string_view::npos && space > 0 ? space : std::max<std::size_t>(fit, 1);
    std::string line(rest.substr(0, cut));
    rtrim(line);
    lines.push_back(std::move(line));
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  if (!rest.empty() || lines.empty()) lines.emplace_back(rest);
  return lines;
}

// Groups consecutive items of the given widths so that each group, with `fixed` columns and `gap`
// between items, fits the line; every group holds at least one item.
std::vector<std::vector<std::size_t>> bands(const std::vector<int>& widths, int fixed, int gap) {
  std::vector<std::vector<std::size_t>> groups;
  int used = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (groups.empty() || used + gap + widths[i] > kLineColumns) {
      groups.emplace_back();
      used = fixed - gap;
    }
    groups.back().push_back(i);
    used += gap + widths[i];
  }
  return groups;
}

void append_table(std::string& out, const SummaryList& list) {
  const std::size_t packages = list.cells.size();
  int label_width = terminal_columns(terminal_text(list.columns.at(0).text));
  for (const std::string& label : list.labels) label_width = std::max(label_width, terminal_columns(label));

  // wrapped[p][r]: the lines of package p's cell in row r.
  std::vector<std::vector<std::vector<std::string>>> wrapped(packages);
  std::vector<int> widths(packages, 0);
  for (std::size_t p = 0; p < packages; ++p) {
    widths[p] = terminal_columns(list.columns.at(p + 1).text);
    for (const std::string& cell : list.cells[p]) {
      wrapped[p].push_back(wrap(terminal_text(cell), kCellColumns));
      for (const std::string& line : wrapped[p].back()) widths[p] = std::max(widths[p], terminal_columns(line));
    }
  }

  bool first_band = true;
  for (const std::vector<std::size_t>& band : bands(widths, label_width, 3)) {
    if (!first_band) out += '\n';
    first_band = false;
    std::string line;
    pad_to(line, list.columns[0].text, label_width);
    for (std::size_t p : band) {
      line += " | ";
      pad_to(line, list.columns[p + 1].text, widths[p]);
    }
    rtrim(line);
    out += line + '\n';
    line.assign(static_cast<std::size_t>(label_width), '-');
    for (std::size_t p : band) line += "-+-" + std::string(static_cast<std::size_t>(widths[p]), '-');
    out += line + '\n';
    for (std::size_t r = 0; r < list.labels.size(); ++r) {
      std::size_t height = 1;
      for (std::size_t p : band) height = std::max(height, wrapped[p][r].size());
      for (std::size_t k = 0; k < height; ++k) {
        line.clear();
        pad_to(line, k == 0 ? list.labels[r] : std::string(), label_width);
        for (std::size_t p : band) {
          line += " | ";
          pad_to(line, k < wrapped[p][r].size() ? wrapped[p][r][k] : std::string(), widths[p]);
        }
        rtrim(line);
        out += line + '\n';
      }
    }
  }
}

// One package of the drawing as lines of equal width: the label, then the frame holding the grid of
// core boxes, each box with the processor numbers that the drawing writes into it.
std::vector<std::string> package_block(const PackageDrawing& drawing) {
  std::vector<std::string> box_texts;
  int inner = 2;
  for (const CoreDrawing& core : drawing.cores) {
    std::string text;
    for (const DrawLabel& kind : core.kind) text += kind.text + ":";
    for (const DrawLabel& number : core.numbers) text += (text.empty() || text.back() == ':' ? "" : " ") + number.text;
    inner = std::max(inner, terminal_columns(text));
    box_texts.push_back(std::move(text));
  }
  const int box_width = inner + 4;
  const int columns = std::max(drawing.columns, 1);
  const int frame_inner = columns * box_width + (columns - 1) + 2;
  const int width = std::max(frame_inner + 2, terminal_columns(drawing.label.text));

  std::vector<std::string> grid(static_cast<std::size_t>(std::max(drawing.rows, 0)) * 3,
                                std::string(static_cast<std::size_t>(frame_inner), ' '));
  const std::string edge = "+" + std::string(static_cast<std::size_t>(box_width - 2), '-') + "+";
  for (std::size_t c = 0; c < drawing.cores.size(); ++c) {
    const CoreDrawing& core = drawing.cores[c];
    if (core.row < 0 || core.row >= drawing.rows || core.column < 0 || core.column >= columns) continue;
    const std::size_t x = 1 + static_cast<std::size_t>(core.column * (box_width + 1));
    const std::size_t y = static_cast<std::size_t>(core.row) * 3;
    std::string middle = "| ";
    pad_to(middle, box_texts[c], inner);
    middle += " |";
    grid[y].replace(x, edge.size(), edge);
    grid[y + 1].replace(x, middle.size(), middle);
    grid[y + 2].replace(x, edge.size(), edge);
  }

  std::vector<std::string> lines;
  auto add = [&lines, width](const std::string& text) {
    std::string line;
    pad_to(line, text, width);
    lines.push_back(std::move(line));
  };
  const std::string frame_edge = "+" + std::string(static_cast<std::size_t>(frame_inner), '-') + "+";
  add(drawing.label.text);
  add(frame_edge);
  for (const std::string& row : grid) add("|" + row + "|");
  add(frame_edge);
  return lines;
}

void append_topology(std::string& out, const std::vector<PackageDrawing>& drawings) {
  std::vector<std::vector<std::string>> blocks;
  std::vector<int> widths;
  for (const PackageDrawing& drawing : drawings) {
    blocks.push_back(package_block(drawing));
    widths.push_back(terminal_columns(blocks.back().front()));
  }
  bool first_band = true;
  for (const std::vector<std::size_t>& band : bands(widths, 0, 2)) {
    if (!first_band) out += '\n';
    first_band = false;
    std::size_t height = 0;
    for (std::size_t b : band) height = std::max(height, blocks[b].size());
    for (std::size_t k = 0; k < height; ++k) {
      std::string line;
      for (std::size_t i = 0; i < band.size(); ++i) {
        if (i > 0) line += "  ";
        const std::vector<std::string>& block = blocks[band[i]];
        pad_to(line, k < block.size() ? block[k] : std::string(), widths[band[i]]);
      }
      rtrim(line);
      out += line + '\n';
    }
  }
}

}  // namespace

int terminal_columns(std::string_view text) {
  int columns = 0;
  for (std::size_t pos = 0; pos < text.size();) columns += char_columns(next_code_point(text, pos));
  return columns;
}

std::string console_view(const CPU_SYS& sys) {
  std::string out;
  append_table(out, summary_list(sys));
  out += '\n';
  // A terminal cell stands for 8 by 16 pixels; the area is a wide terminal's, so that the machines
  // the dialog shows in its fixed layout look the same here, and each core shows its own threads.
  const TopologyView view = topology_view(
      sys, core_kind_labels(sys), 8 * 160, 16 * 40,
      [](const std::string& text) { return TextSize{8 * terminal_columns(text), 16}; });
  append_topology(out, view.packages);
  if (!view.legend.empty()) {
    out += '\n';
    for (const DrawLabel& title : view.legend_title) out += title.text;
    for (const LegendEntry& entry : view.legend) out += " " + entry.text.text;
    out += '\n';
  }
  return out;
}
