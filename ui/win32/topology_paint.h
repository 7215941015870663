// The topology drawing in GDI: the shapes and texts of topology_layout, as they are.
#pragma once

#include <windows.h>

#include <vector>

#include "ui/topology_layout.h"

// `measure` gives the texts' sizes in the context's font (null: measured in the context), for the
// plain ground under a box's texts.
void draw_topology(HDC dc, const std::vector<PackageDrawing>& packages, const TextMeasure& measure = nullptr);
// The legend, when there is one, then every package.
void draw_view(HDC dc, const TopologyView& view, const TextMeasure& measure = nullptr);
void draw_package(HDC dc, const PackageDrawing& package, const TextMeasure& measure = nullptr);
void draw_core(HDC dc, const CoreDrawing& core, const TextMeasure& measure = nullptr);
