// The topology drawing as plain data: what to draw, where, in pixels of the drawing area.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "capture/cpu_sys.h"

struct DrawLabel {
  int x, y;
  std::string text;
  friend bool operator==(const DrawLabel&, const DrawLabel&) = default;
};

struct DrawRect {
  int left, top, right, bottom;
  friend bool operator==(const DrawRect&, const DrawRect&) = default;
};

// Colours of the drawing: the outlines of boxes and frames, and the cross hatch inside the boxes.
struct DrawColour {
  unsigned char red, green, blue;
};
constexpr DrawColour kOutlineColour{255, 0, 0};
constexpr DrawColour kHatchColour{0, 255, 0};
// The hatch of each core kind on a package of several kinds, in order of first appearance; the first
// is the hatch of every box on a package of one kind.
constexpr DrawColour kKindHatchColours[] = {{0, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 160, 160}};

// The drawing's lengths are given for 96 DPI; a drawing area at another DPI gets them in proportion,
// rounded to the nearest pixel. Outlines stay one pixel wide.
constexpr int kBaseDpi = 96;
constexpr int scaled(int pixels, int dpi) { return (pixels * dpi + kBaseDpi / 2) / kBaseDpi; }

struct CoreDrawing {
  DrawRect box;                  // red outline, green cross hatch
  std::vector<DrawLabel> numbers; // system processor numbers of the core's threads
  int column, row;               // the box's place in the package's grid of boxes, from 0
  std::vector<DrawLabel> kind{};  // the core's kind label, when the machine has several kinds
  int hatch = 0;                  // index into kKindHatchColours
  friend bool operator==(const CoreDrawing&, const CoreDrawing&) = default;
};

// One package in drawing order: the label, then (with one red pen and one hatch brush made for the
// package) every core box followed by its numbers, then the frame with the null brush.
struct PackageDrawing {
  DrawLabel label;
  std::vector<CoreDrawing> cores;
  DrawRect frame;
  int columns, rows;  // the grid the frame is sized for; the last column may be partly filled
  friend bool operator==(const PackageDrawing&, const PackageDrawing&) = default;
};

// The layout that every package gets when the drawing area holds the whole machine: one column up to
// six cores, two of four for seven and eight, columns of five beyond, packages side by side, and
// threadMax / coreMax numbers 20 pixels apart in every box; every length scaled to `dpi`.
std::vector<PackageDrawing> topology_layout(const CPU_SYS& sys, int x0, int y0, int dpi = kBaseDpi);

// The short label of the kind of core that a thread of the package (package-local index) runs on,
// such as "P" or "E"; empty while the machine is taken to have one kind of core.
std::string core_kind_label(const CPU_PKG& pkg, uint32_t thread);
// What a kind's label stands for, as the legend and the register dialog's kind list say it
// ("P=パフォーマンスコア"); a kind the vendors do not name keeps its label alone.
std::string kind_legend_text(const std::string& label);
// core_kind_label of every thread, package by package: labels[p][t] for thread t of package p.
std::vector<std::vector<std::string>> core_kind_labels(const CPU_SYS& sys);

// The package-local thread indices of each core, core by core, from the topology the scan found
// (the package's threads grouped by core id). A record whose core ids do not give coreMax cores
// falls back to threadMax / coreMax consecutive threads per core.
std::vector<std::vector<uint32_t>> core_threads(const CPU_PKG& pkg);

struct TextSize {
  int width, height;
};
// How large a text comes out in the paint context's font.
using TextMeasure = std::function<TextSize(const std::string&)>;

// A sample of one kind's hatch with its label, shown when the machine has several kinds of core.
struct LegendEntry {
  DrawRect sample;
  int hatch;
  DrawLabel text;
  friend bool operator==(const LegendEntry&, const LegendEntry&) = default;
};

// The whole drawing for a drawing area of a given size: the fixed layout above when it shows the
// whole machine there, and otherwise boxes that grow to hold their numbers, packages that wrap into
// rows, and a picture larger than the area that the renderer scrolls. Either way every number keeps
// a margin of kNumberMargin (at 96 DPI) inside its box.
struct TopologyView {
  std::vector<PackageDrawing> packages;
  std::vector<DrawLabel> legend_title;  // empty, or the one title before the legend entries
  std::vector<LegendEntry> legend;
  int width, height;       // the picture's extent from (0, 0), right and bottom exclusive
  int view_width, view_height;  // the part of the area left for the picture beside the scroll bars
  bool fixed_layout;       // true when packages is topology_layout(sys, 0, 0, dpi)
  bool horizontal_bar, vertical_bar;  // the picture is wider, taller than what is left for it
};

constexpr int kNumberMargin = 2;

// `labels` as core_kind_labels gives them; `scroll_bar` is the thickness a scroll bar takes from the
// area when one is needed; `dpi` the area's, to which every length of the drawing is scaled
// (`measure` measures in the area's own pixels).
TopologyView topology_view(const CPU_SYS& sys, const std::vector<std::vector<std::string>>& labels, int area_width,
                           int area_height, const TextMeasure& measure, int scroll_bar = 0, int dpi = kBaseDpi);

// Whether the text, measured by `measure`, stands inside the box and at least `margin` pixels clear
// of its one-pixel outline.
bool inside_box(const DrawLabel& text, const DrawRect& box, int margin, const TextMeasure& measure);

// Every text of the drawing, in drawing order: labels, kind labels, numbers, then the legend.
std::vector<DrawLabel> all_texts(const TopologyView& view);
