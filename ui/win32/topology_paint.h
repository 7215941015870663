// The topology drawing in GDI: the shapes and texts of topology_layout, as they are.
#pragma once

#include <windows.h>

#include <vector>

#include "ui/topology_layout.h"

void draw_topology(HDC dc, const std::vector<PackageDrawing>& packages);
// The legend, when there is one, then every package.
void draw_view(HDC dc, const TopologyView& view);
void draw_package(HDC dc, const PackageDrawing& package);
void draw_core(HDC dc, const CoreDrawing& core);
