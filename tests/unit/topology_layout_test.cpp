#include "ui/topology_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "capture/recorded_machine.h"
#include "ui_records.h"

using namespace ui_test;

// Failure messages show rectangles as corners; internal linkage keeps it out of other tests' way.
static std::ostream& operator<<(std::ostream& os, const DrawRect& r) {
  return os << '(' << r.left << ',' << r.top << ")-(" << r.right << ',' << r.bottom << ')';
}

namespace {

struct Point {
  int x, y;
  friend bool operator==(const Point&, const Point&) = default;
};

std::ostream& operator<<(std::ostream& os, const Point& p) { return os << '(' << p.x << ',' << p.y << ')'; }

PackageDrawing only_package(uint32_t cores, std::vector<int> threads) {
  const std::vector<PackageDrawing> drawings = topology_layout(system_of(package(cores, std::move(threads))), 0, 0);
  EXPECT_EQ(drawings.size(), 1u);
  return drawings.at(0);
}

TEST(TopologyLayoutTest, OneCoreOneThread) {
  EXPECT_EQ(only_package(1, {5}),
            (PackageDrawing{{0, 0, "ソケット0"}, {{{8, 32, 72, 64}, {{12, 36, "5"}}, 0, 0}}, {0, 16, 80, 80}, 1, 1}));
}

// Where the boxes go: one column up to six cores, two columns of four for seven and eight, columns of
// five beyond; the frame's height depends only on the layout.
TEST(TopologyLayoutTest, BoxesAndFrameByCoreCount) {
  struct Case {
    uint32_t cores;
    DrawRect frame;
    std::vector<Point> boxes;  // top-left corners, core 0 first
  } const cases[] = {
      {0, {0, 16, 80, 48}, {}},
      {1, {0, 16, 80, 80}, {{8, 32}}},
      {4, {0, 16, 80, 176}, {{8, 32}, {8, 64}, {8, 96}, {8, 128}}},
      {6, {0, 16, 80, 240}, {{8, 32}, {8, 64}, {8, 96}, {8, 128}, {8, 160}, {8, 192}}},
      {7, {0, 16, 144, 176}, {{8, 32}, {8, 64}, {8, 96}, {8, 128}, {72, 32}, {72, 64}, {72, 96}}},
      {8, {0, 16, 144, 176}, {{8, 32}, {8, 64}, {8, 96}, {8, 128}, {72, 32}, {72, 64}, {72, 96}, {72, 128}}},
      {9, {0, 16, 144, 208}, {{8, 32}, {8, 64}, {8, 96}, {8, 128}, {8, 160}, {72, 32}, {72, 64}, {72, 96}, {72, 128}}},
      {10, {0, 16, 144, 208},
       {{8, 32}, {8, 64}, {8, 96}, {8, 128}, {8, 160}, {72, 32}, {72, 64}, {72, 96}, {72, 128}, {72, 160}}},
      {12, {0, 16, 208, 208},
       {{8, 32}, {8, 64}, {8, 96}, {8, 128}, {8, 160}, {72, 32}, {72, 64}, {72, 96}, {72, 128}, {72, 160},
        {136, 32}, {136, 64}}},
  };
  for (const Case& c : cases) {
    const PackageDrawing drawing = only_package(c.cores, numbers(0, static_cast<int>(c.cores)));
    std::vector<Point> boxes;
    for (const CoreDrawing& core : drawing.cores) {
      boxes.push_back({core.box.left, core.box.top});
      EXPECT_EQ(core.box.right - core.box.left, 64) << c.cores << " cores";
      EXPECT_EQ(core.box.bottom - core.box.top, 32) << c.cores << " cores";
      EXPECT_EQ(Point(core.box.left, core.box.top), Point(8 + 64 * core.column, 32 + 32 * core.row));
    }
    EXPECT_EQ(drawing.frame, c.frame) << c.cores << " cores";
    EXPECT_EQ(boxes, c.boxes) << c.cores << " cores";
  }
}

// Eight cores of two threads whose processor numbers interleave as on a Xeon (core c holds processors
// c and c + 8): every number appears once, in the box of its core, 4 and 24 pixels in.
TEST(TopologyLayoutTest, EightCoresTwoThreadsShowEveryProcessorOnce) {
  std::vector<int> threads;
  for (int c = 0; c < 8; ++c) threads.insert(threads.end(), {c, c + 8});
  const PackageDrawing drawing = only_package(8, threads);
  ASSERT_EQ(drawing.cores.size(), 8u);
  std::vector<std::string> shown;
  for (int c = 0; c < 8; ++c) {
    const DrawRect& box = drawing.cores[c].box;
    EXPECT_EQ(drawing.cores[c].numbers,
              (std::vector<DrawLabel>{{box.left + 4, box.top + 4, std::to_string(c)},
                                     {box.left + 24, box.top + 4, std::to_string(c + 8)}}));
    for (const DrawLabel& number : drawing.cores[c].numbers) shown.push_back(number.text);
  }
  std::sort(shown.begin(), shown.end(), [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
  std::vector<std::string> all;
  for (int n = 0; n < 16; ++n) all.push_back(std::to_string(n));
  EXPECT_EQ(shown, all);
}

TEST(TopologyLayoutTest, NumbersPerBox) {
  struct Case {
    const char* what;
    uint32_t cores;
    std::vector<int> threads;
    std::vector<std::vector<DrawLabel>> numbers;  // per core, the box of core c at (8, 32 + 32c)
  } const cases[] = {
      {"four threads per core: the fourth starts at the box's right edge", 1, {0, 1, 2, 3},
       {{{12, 36, "0"}, {32, 36, "1"}, {52, 36, "2"}, {72, 36, "3"}}}},
      {"five threads on two cores: two per box from the start, the fifth not shown", 2, {10, 11, 12, 13, 14},
       {{{12, 36, "10"}, {32, 36, "11"}}, {{12, 68, "12"}, {32, 68, "13"}}}},
      {"fewer threads than cores: empty boxes", 4, {7, 8, 9}, {{}, {}, {}, {}}},
      {"no cores: no boxes", 0, {0, 1}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<DrawLabel>> numbers;
    for (const CoreDrawing& core : only_package(c.cores, c.threads).cores) numbers.push_back(core.numbers);
    EXPECT_EQ(numbers, c.numbers) << c.what;
  }
}

// Packages stand side by side, one margin apart; each uses its own geometry.
TEST(TopologyLayoutTest, PackagesSideBySide) {
  std::vector<std::unique_ptr<CPU_PKG>> packages;
  packages.push_back(package(1, {0}));
  packages.push_back(package(4, numbers(1, 8)));
  packages.push_back(package(7, numbers(9, 7)));
  const std::vector<PackageDrawing> drawings = topology_layout(system_of(std::move(packages)), 0, 0);
  ASSERT_EQ(drawings.size(), 3u);
  EXPECT_EQ(drawings[1].label, (DrawLabel{88, 0, "ソケット1"}));
  EXPECT_EQ(drawings[1].frame, (DrawRect{88, 16, 168, 176}));
  EXPECT_EQ(drawings[1].cores[0].box, (DrawRect{96, 32, 160, 64}));
  EXPECT_EQ(drawings[2].label, (DrawLabel{176, 0, "ソケット2"}));
  EXPECT_EQ(drawings[2].frame, (DrawRect{176, 16, 320, 176}));
}

TEST(TopologyLayoutTest, OwnGeometryAndOrigin) {
  std::vector<std::unique_ptr<CPU_PKG>> packages;
  packages.push_back(package(2, {0, 1}));
  packages[0]->boxWidth = 80;
  packages[0]->boxHeight = 40;
  packages[0]->marginX = 10;
  packages[0]->marginY = 20;
  packages.push_back(package(1, {2}));
  const std::vector<PackageDrawing> drawings = topology_layout(system_of(std::move(packages)), 5, 7);
  ASSERT_EQ(drawings.size(), 2u);
  EXPECT_EQ(drawings[0], (PackageDrawing{{5, 7, "ソケット0"},
                                         {{{15, 47, 95, 87}, {{19, 51, "0"}}, 0, 0},
                                          {{15, 87, 95, 127}, {{19, 91, "1"}}, 0, 1}},
                                         {5, 27, 105, 147},
                                         1,
                                         2}));
  EXPECT_EQ(drawings[1].label, (DrawLabel{115, 7, "ソケット1"}));
  EXPECT_EQ(drawings[1].frame, (DrawRect{115, 23, 195, 87}));
}

// A two-socket Xeon X5550 from hwloc's x86 tests: four cores of two threads per socket, and the
// system numbers processors so that core c of socket s holds processors 4s + c and 4s + c + 8.
TEST(TopologyLayoutTest, RecordedTwoSocketXeon) {
  RecordedMachine machine = RecordedMachine::load(kNehalem);
  CPU_SYS sys;
  capture_system(sys, machine);
  const std::vector<PackageDrawing> drawings = topology_layout(sys, 0, 0);
  ASSERT_EQ(drawings.size(), 2u);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(drawings[s].frame, (DrawRect{88 * s, 16, 88 * s + 80, 176}));
    ASSERT_EQ(drawings[s].cores.size(), 4u);
    for (int c = 0; c < 4; ++c) {
      std::vector<std::string> texts;
      for (const DrawLabel& number : drawings[s].cores[c].numbers) texts.push_back(number.text);
      EXPECT_EQ(texts, (std::vector<std::string>{std::to_string(4 * s + c), std::to_string(4 * s + c + 8)}))
          << "socket " << s << " core " << c;
    }
  }
}

}  // namespace
