#include "ui/win32/topology_paint.h"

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

// Text goes out with the device context's own font, colours and background mode.
void draw_text(HDC dc, const DrawLabel& text) {
  const tstring out = to_tchar(text.text);
  TextOut(dc, text.x, text.y, out.c_str(), static_cast<int>(out.size()));
}

void draw_rect(HDC dc, const DrawRect& r) { Rectangle(dc, r.left, r.top, r.right, r.bottom); }

}  // namespace

void draw_core(HDC dc, const CoreDrawing& core) {
  draw_rect(dc, core.box);
  for (const DrawLabel& number : core.numbers) draw_text(dc, number);
}

void draw_package(HDC dc, const PackageDrawing& package) {
  const SelectedObject pen(dc, CreatePen(PS_SOLID, 1, colour(kOutlineColour)));
  const SelectedObject hatch(dc, CreateHatchBrush(HS_CROSS, colour(kHatchColour)));
  for (const CoreDrawing& core : package.cores) draw_core(dc, core);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  draw_rect(dc, package.frame);
}

void draw_topology(HDC dc, const std::vector<PackageDrawing>& packages) {
  for (const PackageDrawing& package : packages) {
    draw_text(dc, package.label);
    draw_package(dc, package);
  }
}
