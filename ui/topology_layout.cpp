#include "ui/topology_layout.h"

#include <algorithm>

#include "report/text_format.h"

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

CoreDrawing core_drawing(const CPU_PKG& pkg, int x, int y, int column, int row, uint32_t c) {
  CoreDrawing core{{x, y, x + pkg.boxWidth, y + pkg.boxHeight}, {}, column, row};
  // A package whose threads do not divide evenly among its cores shows the whole-number share in
  // every box; the boxes then stop short of the end of threadvec instead of reading past it.
  const uint32_t per_core = pkg.coreMax == 0 ? 0 : pkg.threadMax / pkg.coreMax;
  if (pkg.threadvec == nullptr) return core;
  for (uint32_t j = 0; j < per_core; ++j) {
    const int number = pkg.threadvec[c * per_core + j];
    core.numbers.push_back({x + 4 + 20 * static_cast<int>(j), y + 4, strf("%i", number)});
  }
  return core;
}

PackageDrawing package_drawing(const CPU_PKG& pkg, int x, int top) {
  PackageDrawing drawing{};
  const Grid grid = grid_for(pkg.coreMax);
  for (uint32_t c = 0; c < pkg.coreMax; ++c) {
    const int column = column_of(pkg.coreMax, static_cast<int>(c));
    const int row = row_of(pkg.coreMax, static_cast<int>(c));
    drawing.cores.push_back(core_drawing(pkg, x + pkg.marginX + column * pkg.boxWidth,
                                         top + pkg.marginY + row * pkg.boxHeight, column, row, c));
  }
  drawing.frame = {x, top, x + 2 * pkg.marginX + grid.columns * pkg.boxWidth,
                   top + 2 * pkg.marginY + grid.rows * pkg.boxHeight};
  drawing.columns = grid.columns;
  drawing.rows = grid.rows;
  return drawing;
}

}  // namespace

std::vector<PackageDrawing> topology_layout(const CPU_SYS& sys, int x0, int y0) {
  std::vector<PackageDrawing> drawings;
  int x = x0;
  const auto packages = sys.packages();
  for (std::size_t p = 0; p < packages.size(); ++p) {
    const CPU_PKG& pkg = *packages[p];
    PackageDrawing drawing = package_drawing(pkg, x, y0 + pkg.marginY);
    drawing.label = {x, y0, strf("ソケット%i", static_cast<int>(p))};
    x = drawing.frame.right + pkg.marginX;
    drawings.push_back(std::move(drawing));
  }
  return drawings;
}
