// The topology drawing as plain data: what to draw, where, in pixels of the drawing area.
#pragma once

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

struct CoreDrawing {
  DrawRect box;                  // red outline, green cross hatch
  std::vector<DrawLabel> numbers; // system processor numbers of the core's threads
  int column, row;               // the box's place in the package's grid of boxes, from 0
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

std::vector<PackageDrawing> topology_layout(const CPU_SYS& sys, int x0, int y0);
