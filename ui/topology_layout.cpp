#include "ui/topology_layout.h"

#include <algorithm>
#include <cmath>

#include "base/catalogue.h"
#include "decode/package_kinds.h"
#include "base/text_format.h"

namespace {

struct Grid {
  int columns, rows;
};

// One column up to six cores, two columns of four for seven and eight, columns of five beyond.
Grid grid_for(uint32_t cores) {
  const int n = static_cast<int>(cores);
  if (n <= 6) return {1, n};
  if (n <= 8) return {2, 4};
  return {n / 5 + (n % 5 != 0 ? 1 : 0), 5};
}

int column_of(uint32_t cores, int c) {
  if (cores <= 6) return 0;
  if (cores <= 8) return c / 4;
  return c / 5;
}

int row_of(uint32_t cores, int c) {
  if (cores <= 6) return c;
  if (cores <= 8) return c % 4;
  return c % 5;
}

// Inner padding of a box around its texts (numbers start 4 pixels into the box, as in the fixed
// layout), the space between two texts on one line, and the step from one number to the next in the
// fixed layout; all at 96 DPI.
constexpr int kPad = 4, kGap = 6, kNumberStep = 20;

// A package's lengths at the drawing area's DPI.
struct Geometry {
  int box_width, box_height, margin_x, margin_y, pad, gap, number_step;
};

Geometry geometry(const CPU_PKG& pkg, int dpi) {
  return {scaled(pkg.boxWidth, dpi), scaled(pkg.boxHeight, dpi), scaled(pkg.marginX, dpi), scaled(pkg.marginY, dpi),
          scaled(kPad, dpi),         scaled(kGap, dpi),          scaled(kNumberStep, dpi)};
}

CoreDrawing core_drawing(const CPU_PKG& pkg, const Geometry& g, int x, int y, int column, int row, uint32_t c) {
  CoreDrawing core{{x, y, x + g.box_width, y + g.box_height}, {}, column, row};
  // A package whose threads do not divide evenly among its cores shows the whole-number share in
  // every box; the boxes then stop short of the end of threadvec instead of reading past it.
  const uint32_t per_core = threads_per_core(pkg);
  if (pkg.threadvec == nullptr) return core;
  for (uint32_t j = 0; j < per_core; ++j) {
    const int number = pkg.threadvec[c * per_core + j];
    core.numbers.push_back({x + g.pad + g.number_step * static_cast<int>(j), y + g.pad, strf("%i", number)});
  }
  return core;
}

PackageDrawing package_drawing(const CPU_PKG& pkg, const Geometry& g, int x, int top) {
  PackageDrawing drawing{};
  const Grid grid = grid_for(pkg.coreMax);
  for (uint32_t c = 0; c < pkg.coreMax; ++c) {
    const int column = column_of(pkg.coreMax, static_cast<int>(c));
    const int row = row_of(pkg.coreMax, static_cast<int>(c));
    drawing.cores.push_back(core_drawing(pkg, g, x + g.margin_x + column * g.box_width,
                                         top + g.margin_y + row * g.box_height, column, row, c));
  }
  drawing.frame = {x, top, x + 2 * g.margin_x + grid.columns * g.box_width,
                   top + 2 * g.margin_y + grid.rows * g.box_height};
  drawing.columns = grid.columns;
  drawing.rows = grid.rows;
  return drawing;
}

DrawRect text_rect(const DrawLabel& text, const TextMeasure& measure) {
  const TextSize size = measure(text.text);
  return {text.x, text.y, text.x + size.width, text.y + size.height};
}

bool overlap(const DrawRect& a, const DrawRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether the fixed layout shows this machine as it is: every core's own threads in its box, every
// number inside its box and clear of its neighbours, and every package inside the area.
bool fixed_layout_fits(const CPU_SYS& sys, const std::vector<PackageDrawing>& drawings, int width, int height,
                       const TextMeasure& measure, int dpi) {
  for (std::size_t p = 0; p < drawings.size() && p < sys.packages().size(); ++p) {
    const CPU_PKG& pkg = *sys.packages()[p];
    const std::vector<std::vector<uint32_t>> cores = core_threads(pkg);
    const uint32_t per_core = threads_per_core(pkg);
    if (per_core * pkg.coreMax != pkg.threadMax) return false;
    for (std::size_t c = 0; c < cores.size(); ++c)
      for (std::size_t j = 0; j < cores[c].size(); ++j)
        if (cores[c][j] != c * per_core + j) return false;
    const PackageDrawing& drawing = drawings[p];
    const DrawRect label = text_rect(drawing.label, measure);
    if (drawing.frame.right > width || drawing.frame.bottom > height || label.right > width) return false;
    for (const CoreDrawing& core : drawing.cores) {
      std::vector<DrawRect> texts;
      for (const DrawLabel& number : core.numbers) {
        const DrawRect r = text_rect(number, measure);
        if (!inside_box(number, core.box, scaled(kNumberMargin, dpi), measure)) return false;
        for (const DrawRect& other : texts)
          if (overlap(r, other)) return false;
        texts.push_back(r);
      }
    }
  }
  return true;
}

// Where each distinct non-empty kind label stands in the legend, in order of first appearance.
std::vector<std::string> distinct_kinds(const std::vector<std::vector<std::string>>& labels) {
  std::vector<std::string> kinds;
  for (const auto& package : labels)
    for (const std::string& label : package)
      if (!label.empty() && std::find(kinds.begin(), kinds.end(), label) == kinds.end()) kinds.push_back(label);
  return kinds;
}

int hatch_of(const std::vector<std::string>& kinds, const std::string& label) {
  const auto found = std::find(kinds.begin(), kinds.end(), label);
  if (found == kinds.end()) return 0;
  const std::size_t palette = std::size(kKindHatchColours);
  return static_cast<int>(static_cast<std::size_t>(found - kinds.begin()) % palette);
}

// One package in the layout that grows: every box of the package has the same size, large enough for
// the core with the most threads, whose numbers stand in lines of equal slots; the boxes fill columns
// as tall as the area allows.
PackageDrawing grown_package(const CPU_PKG& pkg, const Geometry& g, const std::vector<std::string>& labels,
                             const std::vector<std::string>& kinds, int x, int top, int room,
                             const TextMeasure& measure) {
  const std::vector<std::vector<uint32_t>> cores = core_threads(pkg);
  std::size_t most = 0;
  int slot = 0, line = 0, kind_width = 0;
  for (const std::vector<uint32_t>& threads : cores) {
    most = std::max(most, threads.size());
    for (uint32_t t : threads) {
      const TextSize size = measure(strf("%i", pkg.threadvec[t]));
      slot = std::max(slot, size.width);
      line = std::max(line, size.height);
    }
    if (!threads.empty() && threads[0] < labels.size() && !labels[threads[0]].empty()) {
      const TextSize size = measure(labels[threads[0]]);
      kind_width = std::max(kind_width, size.width + g.gap);
      line = std::max(line, size.height);
    }
  }
  // Near-square blocks of numbers: two threads on one line, four on two, 24 on five.
  const int per_line = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(most)))));
  const int lines = most == 0 ? 1 : static_cast<int>((most + per_line - 1) / per_line);
  const int box_width =
      std::max(g.box_width, 2 * g.pad + kind_width + per_line * slot + (per_line - 1) * g.gap + 1);
  const int box_height = std::max(g.box_height, 2 * g.pad + lines * line + (lines - 1) * 1 + 1);

  const int n = static_cast<int>(cores.size());
  // `room` is the height a package may take from its label's top down.
  const int fit_rows = std::max(1, (room - 3 * g.margin_y - 1) / std::max(1, box_height));
  int rows = std::max(1, std::min(n, fit_rows));
  const int columns = n == 0 ? 1 : (n + rows - 1) / rows;
  rows = n == 0 ? 0 : (n + columns - 1) / columns;

  PackageDrawing drawing{};
  drawing.columns = columns;
  drawing.rows = rows;
  for (int c = 0; c < n; ++c) {
    const int column = c / std::max(rows, 1), row = c % std::max(rows, 1);
    const int bx = x + g.margin_x + column * box_width, by = top + g.margin_y + row * box_height;
    CoreDrawing core{{bx, by, bx + box_width, by + box_height}, {}, column, row};
    const std::vector<uint32_t>& threads = cores[static_cast<std::size_t>(c)];
    const std::string kind = !threads.empty() && threads[0] < labels.size() ? labels[threads[0]] : std::string();
    if (!kind.empty()) {
      core.kind.push_back({bx + g.pad, by + g.pad, kind});
      core.hatch = hatch_of(kinds, kind);
    }
    for (std::size_t j = 0; j < threads.size(); ++j) {
      const int slot_x = static_cast<int>(j) % per_line, slot_y = static_cast<int>(j) / per_line;
      core.numbers.push_back({bx + g.pad + kind_width + slot_x * (slot + g.gap), by + g.pad + slot_y * (line + 1),
                              strf("%i", pkg.threadvec[threads[j]])});
    }
    drawing.cores.push_back(std::move(core));
  }
  drawing.frame = {x, top, x + 2 * g.margin_x + columns * box_width, top + 2 * g.margin_y + rows * box_height};
  return drawing;
}

TopologyView grown_view(const CPU_SYS& sys, const std::vector<std::vector<std::string>>& labels, int width,
                        int height, const TextMeasure& measure, int dpi) {
  const int gap = scaled(kGap, dpi);
  TopologyView view{};
  const std::vector<std::string> kinds = distinct_kinds(labels);
  int y = 0;
  // The legend stands above the packages, so that it is in sight when the drawing opens.
  if (!kinds.empty()) {
    const DrawLabel title{0, 0, tr(Text::core_kinds_title)};
    view.legend_title.push_back(title);
    int x = measure(title.text).width + 2 * gap;
    int bottom = measure(title.text).height;
    for (const std::string& kind : kinds) {
      const std::string text = kind_legend_text(kind);
      const TextSize size = measure(text);
      const int sample = std::max(size.height, scaled(8, dpi));
      LegendEntry entry{{x, 0, x + 2 * sample, sample}, hatch_of(kinds, kind), {x + 2 * sample + gap, 0, text}};
      view.legend.push_back(entry);
      x = entry.text.x + size.width + 3 * gap;
      bottom = std::max(bottom, sample);
    }
    y = bottom + gap;
  }
  const int first_row = y;
  const auto packages = sys.packages();
  int x = 0, row_bottom = y;
  for (std::size_t p = 0; p < packages.size(); ++p) {
    const CPU_PKG& pkg = *packages[p];
    static const std::vector<std::string> none;
    const std::vector<std::string>& package_labels = p < labels.size() ? labels[p] : none;
    const Geometry g = geometry(pkg, dpi);
    const int room = height - first_row;
    PackageDrawing drawing = grown_package(pkg, g, package_labels, kinds, x, y + g.margin_y, room, measure);
    // A package that would run past the area's right edge starts a new row of packages.
    if (x > 0 && drawing.frame.right > width) {
      x = 0;
      y = row_bottom + g.margin_x;
      drawing = grown_package(pkg, g, package_labels, kinds, x, y + g.margin_y, room, measure);
    }
    drawing.label = {x, y, trf(Text::socket, static_cast<int>(p))};
    const DrawRect label = text_rect(drawing.label, measure);
    x = std::max(drawing.frame.right, label.right) + g.margin_x;
    row_bottom = std::max(row_bottom, drawing.frame.bottom);
    view.packages.push_back(std::move(drawing));
  }
  return view;
}

// The picture's extent: everything drawn, with the one-pixel outlines inside it.
void set_extent(TopologyView& view, const TextMeasure& measure) {
  view.width = view.height = 0;
  auto grow = [&view](const DrawRect& r) {
    view.width = std::max(view.width, r.right);
    view.height = std::max(view.height, r.bottom);
  };
  for (const PackageDrawing& package : view.packages) grow(package.frame);
  for (const LegendEntry& entry : view.legend) grow(entry.sample);
  for (const DrawLabel& text : all_texts(view)) grow(text_rect(text, measure));
}

}  // namespace

bool inside_box(const DrawLabel& text, const DrawRect& box, int margin, const TextMeasure& measure) {
  const DrawRect r = text_rect(text, measure);
  // The outline is the box's first and last pixel; the margin lies between it and the text.
  return r.left > box.left + margin && r.top > box.top + margin && r.right < box.right - 1 - margin &&
         r.bottom < box.bottom - 1 - margin;
}

std::string kind_legend_text(const std::string& label) {
  if (label == "P") return tr(Text::kind_performance);
  if (label == "E") return tr(Text::kind_efficient);
  if (label == "LP") return tr(Text::kind_low_power);
  return label;
}

std::string core_kind_label(const CPU_PKG& pkg, uint32_t thread) {
  const CPU_PKG* kind = pkg.kind_of(thread);
  return kind == nullptr ? std::string() : kind_label(kind->kind);
}

std::vector<std::vector<std::string>> core_kind_labels(const CPU_SYS& sys) {
  std::vector<std::vector<std::string>> labels;
  for (const auto& record : sys.packages()) {
    const CPU_PKG& pkg = *record;
    std::vector<std::string> threads;
    for (uint32_t t = 0; t < pkg.threadMax; ++t) threads.push_back(core_kind_label(pkg, t));
    labels.push_back(std::move(threads));
  }
  return labels;
}

std::vector<std::vector<uint32_t>> core_threads(const CPU_PKG& pkg) {
  std::vector<std::vector<uint32_t>> cores;
  if (pkg.threadvec == nullptr) return std::vector<std::vector<uint32_t>>(pkg.coreMax);
  if (pkg.corevec != nullptr) {
    for (uint32_t t = 0; t < pkg.threadMax; ++t) {
      if (t == 0 || pkg.corevec[t] != pkg.corevec[t - 1]) cores.emplace_back();
      cores.back().push_back(t);
    }
    if (cores.size() == pkg.coreMax) return cores;
  }
  cores.assign(pkg.coreMax, {});
  const uint32_t per_core = threads_per_core(pkg);
  for (uint32_t c = 0; c < pkg.coreMax; ++c)
    for (uint32_t j = 0; j < per_core; ++j) cores[c].push_back(c * per_core + j);
  return cores;
}

std::vector<DrawLabel> all_texts(const TopologyView& view) {
  std::vector<DrawLabel> texts;
  for (const PackageDrawing& package : view.packages) {
    texts.push_back(package.label);
    for (const CoreDrawing& core : package.cores) {
      texts.insert(texts.end(), core.kind.begin(), core.kind.end());
      texts.insert(texts.end(), core.numbers.begin(), core.numbers.end());
    }
  }
  texts.insert(texts.end(), view.legend_title.begin(), view.legend_title.end());
  for (const LegendEntry& entry : view.legend) texts.push_back(entry.text);
  return texts;
}

TopologyView topology_view(const CPU_SYS& sys, const std::vector<std::vector<std::string>>& labels, int area_width,
                           int area_height, const TextMeasure& measure, int scroll_bar, int dpi) {
  TopologyView view{};
  const bool one_kind = distinct_kinds(labels).empty();
  std::vector<PackageDrawing> fixed = topology_layout(sys, 0, 0, dpi);
  if (one_kind && fixed_layout_fits(sys, fixed, area_width, area_height, measure, dpi)) {
    view.packages = std::move(fixed);
    view.fixed_layout = true;
  } else {
    // A scroll bar takes its thickness from the area; lay out again for what is left until the bars
    // that the picture needs are the bars it was laid out for.
    int width = area_width, height = area_height;
    for (int round = 0; round < 3; ++round) {
      view = grown_view(sys, labels, width, height, measure, dpi);
      set_extent(view, measure);
      const bool horizontal = view.width > width, vertical = view.height > height;
      const int next_width = area_width - (vertical ? scroll_bar : 0);
      const int next_height = area_height - (horizontal ? scroll_bar : 0);
      if (next_width == width && next_height == height) break;
      width = next_width;
      height = next_height;
    }
  }
  set_extent(view, measure);
  view.horizontal_bar = view.width > area_width - (view.height > area_height ? scroll_bar : 0);
  view.vertical_bar = view.height > area_height - (view.horizontal_bar ? scroll_bar : 0);
  view.horizontal_bar = view.width > area_width - (view.vertical_bar ? scroll_bar : 0);
  view.view_width = area_width - (view.vertical_bar ? scroll_bar : 0);
  view.view_height = area_height - (view.horizontal_bar ? scroll_bar : 0);
  return view;
}

std::vector<PackageDrawing> topology_layout(const CPU_SYS& sys, int x0, int y0, int dpi) {
  std::vector<PackageDrawing> drawings;
  int x = x0;
  const auto packages = sys.packages();
  for (std::size_t p = 0; p < packages.size(); ++p) {
    const CPU_PKG& pkg = *packages[p];
    const Geometry g = geometry(pkg, dpi);
    PackageDrawing drawing = package_drawing(pkg, g, x, y0 + g.margin_y);
    drawing.label = {x, y0, trf(Text::socket, static_cast<int>(p))};
    x = drawing.frame.right + g.margin_x;
    drawings.push_back(std::move(drawing));
  }
  return drawings;
}
