#include "ui/console_view.h"

#include <algorithm>
#include <vector>

#include "base/text_format.h"
#include "ui/summary_list.h"
#include "ui/text_wrap.h"
#include "ui/topology_layout.h"

namespace {

// Without a width to fit, lines stay within a usual wide terminal: wider content moves to further
// bands, long cells wrap. Files and pipes have always had this layout.
constexpr int kLineColumns = 120;
constexpr int kCellColumns = 48;
// A width to fit puts as many sockets side by side as leave each of them this much room.
constexpr int kLeastCellColumns = 32;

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

// Splits text into lines of at most `columns`, at the last space that fits, else mid-word: the cells
// of the layout that files and pipes get.
std::vector<std::string> wrap(const std::string& text, int columns) {
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (terminal_columns(rest) > columns) {
    std::size_t pos = 0, fit = 0, space = std::string_view::npos;
    int used = 0;
    while (pos < rest.size()) {
      std::size_t next = pos;
      const char32_t cp = next_code_point(rest, next);
      used += code_point_columns(cp);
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

std::vector<std::string> wrap_columns(std::string_view text, int columns, int indent) {
  return wrap_words(text, columns, [](std::string_view line) { return terminal_columns(line); }, indent);
}

// Groups consecutive items of the given widths so that each group, with `fixed` columns and `gap`
// between items, fits the line; every group holds at least one item.
std::vector<std::vector<std::size_t>> bands(const std::vector<int>& widths, int fixed, int gap, int line_columns) {
  std::vector<std::vector<std::size_t>> groups;
  int used = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (groups.empty() || used + gap + widths[i] > line_columns) {
      groups.emplace_back();
      used = fixed - gap;
    }
    groups.back().push_back(i);
    used += gap + widths[i];
  }
  return groups;
}

// `columns` 0 lays the table out for files and pipes, as it always was.
void append_table(std::string& out, const SummaryList& list, int columns) {
  const std::size_t packages = list.cells.size();
  int label_width = terminal_columns(terminal_text(list.columns.at(0).text));
  for (const std::string& label : list.labels) label_width = std::max(label_width, terminal_columns(label));

  // wrapped[p][r]: the lines of package p's cell in row r.
  std::vector<std::vector<std::vector<std::string>>> wrapped(packages);
  std::vector<int> widths(packages, 0);
  const int line_columns = columns > 0 ? columns : kLineColumns;
  int cell_columns = kCellColumns;
  if (columns > 0) {
    // The most sockets side by side that leave each its least room; one alone takes the whole line.
    std::size_t side = std::max<std::size_t>(packages, 1);
    auto room = [&](std::size_t n) { return (columns - label_width - 3 * static_cast<int>(n)) / static_cast<int>(n); };
    while (side > 1 && room(side) < kLeastCellColumns) --side;
    cell_columns = std::max(8, room(side));
  }
  for (std::size_t p = 0; p < packages; ++p) {
    widths[p] = terminal_columns(list.columns.at(p + 1).text);
    for (const std::string& cell : list.cells[p]) {
      wrapped[p].push_back(columns > 0 ? wrap_columns(terminal_text(cell), cell_columns, 0)
                                       : wrap(terminal_text(cell), cell_columns));
      for (const std::string& line : wrapped[p].back()) widths[p] = std::max(widths[p], terminal_columns(line));
    }
  }

  bool first_band = true;
  for (const std::vector<std::size_t>& band : bands(widths, label_width, 3, line_columns)) {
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
// core boxes, each box with the processor numbers that the drawing writes into it. With a width to
// fit, the boxes fill as many columns as the width holds, in the drawing's order, column by column.
std::vector<std::string> package_block(PackageDrawing drawing, int line_columns) {
  // box_texts[c]: the lines of core c's box; more than one only where a core's numbers pass the width.
  std::vector<std::vector<std::string>> box_texts;
  int inner = 2;
  std::size_t text_lines = 1;
  for (const CoreDrawing& core : drawing.cores) {
    std::string text;
    for (const DrawLabel& kind : core.kind) text += kind.text + ":";
    for (const DrawLabel& number : core.numbers) text += (text.empty() || text.back() == ':' ? "" : " ") + number.text;
    box_texts.push_back(line_columns > 0 ? wrap_columns(text, std::max(2, line_columns - 8), 0)
                                         : std::vector<std::string>{text});
    for (const std::string& line : box_texts.back()) inner = std::max(inner, terminal_columns(line));
    text_lines = std::max(text_lines, box_texts.back().size());
  }
  const int box_width = inner + 4;
  const std::size_t box_height = text_lines + 2;
  if (line_columns > 0 && !drawing.cores.empty()) {
    const int n = static_cast<int>(drawing.cores.size());
    int across = std::clamp((line_columns - 3) / (box_width + 1), 1, n);
    drawing.rows = (n + across - 1) / across;
    across = (n + drawing.rows - 1) / drawing.rows;
    drawing.columns = across;
    // The boxes keep the order in which the layout placed them, column by column.
    std::vector<std::size_t> order(drawing.cores.size());
    for (std::size_t c = 0; c < order.size(); ++c) order[c] = c;
    std::stable_sort(order.begin(), order.end(), [&drawing](std::size_t a, std::size_t b) {
      const CoreDrawing &x = drawing.cores[a], &y = drawing.cores[b];
      return x.column != y.column ? x.column < y.column : x.row < y.row;
    });
    for (int k = 0; k < n; ++k) {
      CoreDrawing& core = drawing.cores[order[static_cast<std::size_t>(k)]];
      core.column = k / drawing.rows;
      core.row = k % drawing.rows;
    }
  }
  const int columns = std::max(drawing.columns, 1);
  const int frame_inner = columns * box_width + (columns - 1) + 2;
  const int width = std::max(frame_inner + 2, terminal_columns(drawing.label.text));

  std::vector<std::string> grid(static_cast<std::size_t>(std::max(drawing.rows, 0)) * box_height,
                                std::string(static_cast<std::size_t>(frame_inner), ' '));
  const std::string edge = "+" + std::string(static_cast<std::size_t>(box_width - 2), '-') + "+";
  for (std::size_t c = 0; c < drawing.cores.size(); ++c) {
    const CoreDrawing& core = drawing.cores[c];
    if (core.row < 0 || core.row >= drawing.rows || core.column < 0 || core.column >= columns) continue;
    const std::size_t x = 1 + static_cast<std::size_t>(core.column * (box_width + 1));
    const std::size_t y = static_cast<std::size_t>(core.row) * box_height;
    grid[y].replace(x, edge.size(), edge);
    for (std::size_t k = 0; k < text_lines; ++k) {
      std::string middle = "| ";
      pad_to(middle, k < box_texts[c].size() ? box_texts[c][k] : std::string(), inner);
      middle += " |";
      grid[y + 1 + k].replace(x, middle.size(), middle);
    }
    grid[y + box_height - 1].replace(x, edge.size(), edge);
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

void append_topology(std::string& out, const std::vector<PackageDrawing>& drawings, int columns) {
  std::vector<std::vector<std::string>> blocks;
  std::vector<int> widths;
  for (const PackageDrawing& drawing : drawings) {
    blocks.push_back(package_block(drawing, columns));
    widths.push_back(terminal_columns(blocks.back().front()));
  }
  bool first_band = true;
  for (const std::vector<std::size_t>& band : bands(widths, 0, 2, columns > 0 ? columns : kLineColumns)) {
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
  for (std::size_t pos = 0; pos < text.size();) columns += code_point_columns(next_code_point(text, pos));
  return columns;
}

std::string console_view(const CPU_SYS& sys, int columns) {
  std::string out;
  append_table(out, summary_list(sys), columns);
  out += '\n';
  // A terminal cell stands for 8 by 16 pixels; the area is a wide terminal's, so that the machines
  // the dialog shows in its fixed layout look the same here, and each core shows its own threads.
  const TopologyView view = topology_view(
      sys, core_kind_labels(sys), 8 * 160, 16 * 40,
      [](const std::string& text) { return TextSize{8 * terminal_columns(text), 16}; });
  append_topology(out, view.packages, columns);
  if (!view.legend.empty()) {
    out += '\n';
    std::string legend;
    for (const DrawLabel& title : view.legend_title) legend += title.text;
    for (const LegendEntry& entry : view.legend) legend += " " + entry.text.text;
    out += columns > 0 ? wrap_text(legend, columns) : legend + '\n';
  }
  return out;
}

std::string wrap_text(std::string_view text, int columns) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  auto lead_of = [](std::string_view line) {
    const std::size_t lead = line.find_first_not_of(' ');
    return lead == std::string_view::npos ? line.size() : lead;
  };
  std::string out;
  for (std::size_t i = 0; i < lines.size();) {
    const std::string_view first = lines[i];
    const std::size_t lead = lead_of(first);
    // A paragraph goes on under its text: where the lines written under an option start ("  --json FILE
    // text" then lines at the text's column), else after a two-space gap, else after its first word.
    std::size_t hang = lead;
    const std::size_t gap = first.find("  ", lead);
    if (i + 1 < lines.size() && lead_of(lines[i + 1]) > lead && lead_of(lines[i + 1]) < lines[i + 1].size())
      hang = lead_of(lines[i + 1]);
    else if (gap != std::string_view::npos && first.find_first_not_of(' ', gap) != std::string_view::npos)
      hang = first.find_first_not_of(' ', gap);
    else if (lead == 0 && first.find(' ') != std::string_view::npos)
      hang = first.find(' ') + 1;
    // The lines written under it join it again, to be broken where this width needs.
    std::string paragraph(first);
    const bool option = lead < first.size() && first[lead] == '-';
    for (++i; option && hang > lead && i < lines.size() && lead_of(lines[i]) == hang && hang < lines[i].size(); ++i) {
      std::string_view more = lines[i].substr(hang);
      std::size_t back = paragraph.size();
      while (back > 0 && (static_cast<unsigned char>(paragraph[back - 1]) & 0xC0) == 0x80) --back;
      if (back > 0) --back;
      std::size_t at = back;
      const char32_t last = next_code_point(paragraph, at);
      paragraph += code_point_columns(last) == 2 ? "" : " ";  // Japanese runs on without a space
      paragraph += more;
    }
    const int indent = terminal_columns(first.substr(0, std::min(hang, first.size())));
    // A hanging indent of more than half the line leaves too little room; the text then starts at the margin.
    for (const std::string& part : wrap_columns(paragraph, columns, indent * 2 <= columns ? indent : 0))
      out += part + '\n';
  }
  return out;
}

int console_columns(bool terminal, int terminal_width, const char* columns_variable) {
  if (terminal) return terminal_width > 0 ? std::clamp(terminal_width, kLeastColumns, kMostColumns) : 80;
  if (columns_variable == nullptr || *columns_variable == '\0') return 0;
  long value = 0;
  for (const char* c = columns_variable; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    value = std::min<long>(value * 10 + (*c - '0'), kMostColumns);
  }
  return value == 0 ? 0 : std::clamp(static_cast<int>(value), kLeastColumns, kMostColumns);
}
