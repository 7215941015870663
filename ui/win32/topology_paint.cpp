#include "ui/win32/topology_paint.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "ui/win32/tchar_text.h"

namespace {

COLORREF colour(const DrawColour& c) { return RGB(c.red, c.green, c.blue); }

// A pen or brush made for one package: selected into the device context while it lives, then the
// previous object is selected back and this one deleted, so no paint leaves an object behind.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), previous_(SelectObject(dc, object)) {}
  ~SelectedObject() {
    SelectObject(dc_, previous_);
    DeleteObject(object_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_;
  HGDIOBJ previous_;
};

// Text goes out in the device context's font and text colour over what is drawn beneath it: the
// dialog's ground under the labels, the plain ground that draw_core lays under a box's texts.
void draw_text(HDC dc, const DrawLabel& text) {
  const tstring out = to_tchar(text.text);
  const int mode = SetBkMode(dc, TRANSPARENT);
  TextOut(dc, text.x, text.y, out.c_str(), static_cast<int>(out.size()));
  SetBkMode(dc, mode);
}

void draw_rect(HDC dc, const DrawRect& r) { Rectangle(dc, r.left, r.top, r.right, r.bottom); }

}  // namespace

void draw_core(HDC dc, const CoreDrawing& core, const TextMeasure& measure) {
  draw_rect(dc, core.box);
  // One plain ground under each line of the box's texts, from its first to its last, so that the
  // hatch never runs between a kind letter and its numbers ("P 12 13", not "P-12-13").
  std::vector<DrawLabel> texts = core.kind;
  texts.insert(texts.end(), core.numbers.begin(), core.numbers.end());
  std::vector<RECT> lines;
  for (const DrawLabel& text : texts) {
    TextSize size{};
    if (measure) {
      size = measure(text.text);
    } else {
      const tstring out = to_tchar(text.text);
      SIZE extent{};
      GetTextExtentPoint32(dc, out.c_str(), static_cast<int>(out.size()), &extent);
      size = {static_cast<int>(extent.cx), static_cast<int>(extent.cy)};
    }
    const RECT r{text.x - 1, text.y - 1, text.x + size.width + 1, text.y + size.height + 1};
    auto line = std::find_if(lines.begin(), lines.end(), [&r](const RECT& l) { return l.top == r.top; });
    if (line == lines.end()) {
      lines.push_back(r);
    } else {
      line->left = std::min(line->left, r.left);
      line->right = std::max(line->right, r.right);
      line->bottom = std::max(line->bottom, r.bottom);
    }
  }
  for (const RECT& line : lines) FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  for (const DrawLabel& text : texts) draw_text(dc, text);
}

void draw_package(HDC dc, const PackageDrawing& package, const TextMeasure& measure) {
  const SelectedObject pen(dc, CreatePen(PS_SOLID, 1, colour(kOutlineColour)));
  const SelectedObject hatch(dc, CreateHatchBrush(HS_CROSS, colour(kHatchColour)));
  const HGDIOBJ first_hatch = GetCurrentObject(dc, OBJ_BRUSH);
  for (const CoreDrawing& core : package.cores) {
    if (core.hatch == 0) {
      draw_core(dc, core, measure);
      continue;
    }
    // A core of another kind: its own hatch for its box, then the package's hatch again.
    const DrawColour& c = kKindHatchColours[static_cast<std::size_t>(core.hatch) % std::size(kKindHatchColours)];
    {
      const SelectedObject kind_hatch(dc, CreateHatchBrush(HS_CROSS, colour(c)));
      draw_core(dc, core, measure);
    }
    SelectObject(dc, first_hatch);
  }
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  draw_rect(dc, package.frame);
}

void draw_view(HDC dc, const TopologyView& view, const TextMeasure& measure) {
  for (const DrawLabel& title : view.legend_title) draw_text(dc, title);
  for (const LegendEntry& entry : view.legend) {
    const DrawColour& c = kKindHatchColours[static_cast<std::size_t>(entry.hatch) % std::size(kKindHatchColours)];
    const SelectedObject pen(dc, CreatePen(PS_SOLID, 1, colour(kOutlineColour)));
    const SelectedObject hatch(dc, CreateHatchBrush(HS_CROSS, colour(c)));
    draw_rect(dc, entry.sample);
    draw_text(dc, entry.text);
  }
  draw_topology(dc, view.packages, measure);
}

void draw_topology(HDC dc, const std::vector<PackageDrawing>& packages, const TextMeasure& measure) {
  for (const PackageDrawing& package : packages) {
    draw_text(dc, package.label);
    draw_package(dc, package, measure);
  }
}
