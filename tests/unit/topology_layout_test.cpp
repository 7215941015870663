#include "ui/topology_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "recording/recorded_machine.h"
#include "base/text_format.h"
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

// ---------------------------------------------------------------------------------------------------
// The drawing for any machine: the fixed layout where it fits, boxes that grow and packages that
// wrap and scroll where it does not.

namespace {

// A font of 8 by 16 pixels per character, the size of the dialog's paint context font; Japanese
// characters take two.
TextSize fake_measure(const std::string& text) {
  int columns = 0;
  for (unsigned char c : text) columns += c < 0x80 ? 1 : (c >= 0xC0 ? 2 : 0);
  return {8 * columns, 16};
}

struct CoreShape {
  int threads;
  std::string kind;  // what the fake labeller says for the core's threads
};

// A machine whose packages hold these cores; processors are numbered as Windows numbers a Xeon: the
// first thread of every core of every package first, then the second threads, and so on.
struct FakeMachine {
  CPU_SYS sys;
  std::vector<std::vector<std::string>> labels;
};

FakeMachine fake_machine(int packages, const std::vector<CoreShape>& cores) {
  int deepest = 0;
  for (const CoreShape& core : cores) deepest = std::max(deepest, core.threads);
  // Processor number of thread j of core c in package p: j-th pass over all cores.
  std::vector<std::vector<std::vector<int>>> number(packages, std::vector<std::vector<int>>(cores.size()));
  int next = 0;
  for (int j = 0; j < deepest; ++j)
    for (int p = 0; p < packages; ++p)
      for (std::size_t c = 0; c < cores.size(); ++c)
        if (j < cores[c].threads) number[p][c].push_back(next++);
  FakeMachine machine;
  std::vector<std::unique_ptr<CPU_PKG>> records;
  for (int p = 0; p < packages; ++p) {
    std::vector<int> threads, core_ids;
    std::vector<std::string> kinds;
    for (std::size_t c = 0; c < cores.size(); ++c)
      for (int n : number[p][c]) {
        threads.push_back(n);
        core_ids.push_back(static_cast<int>(2 * c));  // core ids need not be consecutive
        kinds.push_back(cores[c].kind);
      }
    auto pkg = package(static_cast<uint32_t>(cores.size()), threads);
    pkg->set_threads(threads, core_ids);
    records.push_back(std::move(pkg));
    machine.labels.push_back(kinds);
  }
  machine.sys = system_of(std::move(records));
  return machine;
}

std::vector<CoreShape> cores_of(int count, int threads, const std::string& kind = "") {
  return std::vector<CoreShape>(static_cast<std::size_t>(count), CoreShape{threads, kind});
}

bool inside(const DrawRect& inner, const DrawRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The fake font at another DPI: characters as much larger as its pixels are smaller.
TextMeasure fake_measure_at(int dpi) {
  return [dpi](const std::string& text) {
    const TextSize size = fake_measure(text);
    return TextSize{scaled(size.width, dpi), scaled(size.height, dpi)};
  };
}

// What a reader of the picture must be able to rely on, as one text of faults (empty when none), for
// a picture laid out at `dpi` with `measure`.
std::string view_faults(const CPU_SYS& sys, const TopologyView& view, int dpi = kBaseDpi,
                        const TextMeasure& measure = fake_measure) {
  auto rect_of = [&measure](const DrawLabel& text) {
    const TextSize size = measure(text.text);
    return DrawRect{text.x, text.y, text.x + size.width, text.y + size.height};
  };
  std::string faults;
  if (view.packages.size() != sys.pkgMax) appendf(faults, "%u packages drawn\n", static_cast<unsigned>(view.packages.size()));
  std::vector<int> drawn;
  for (std::size_t p = 0; p < view.packages.size() && p < sys.pkg.size(); ++p) {
    const PackageDrawing& package = view.packages[p];
    const CPU_PKG& pkg = *sys.pkg[p];
    const std::vector<std::vector<uint32_t>> cores = core_threads(pkg);
    if (package.cores.size() != cores.size()) appendf(faults, "package %u: %u boxes\n", static_cast<unsigned>(p), static_cast<unsigned>(package.cores.size()));
    // Reachable: the frame lies within the picture, which the scroll range covers.
    if (package.frame.left < 0 || package.frame.top < 0 || package.frame.right > view.width ||
        package.frame.bottom > view.height)
      appendf(faults, "package %u frame outside the picture\n", static_cast<unsigned>(p));
    for (std::size_t c = 0; c < package.cores.size() && c < cores.size(); ++c) {
      const CoreDrawing& core = package.cores[c];
      const DrawRect inner{package.frame.left + 1, package.frame.top + 1, package.frame.right - 1,
                           package.frame.bottom - 1};
      if (!inside(core.box, inner)) appendf(faults, "package %u core %u box outside its frame\n", static_cast<unsigned>(p), static_cast<unsigned>(c));
      std::vector<std::string> want, got;
      for (uint32_t t : cores[c]) want.push_back(std::to_string(pkg.threadvec[t]));
      for (const DrawLabel& number : core.numbers) {
        got.push_back(number.text);
        drawn.push_back(std::stoi(number.text));
      }
      if (got != want) appendf(faults, "package %u core %u shows other processors\n", static_cast<unsigned>(p), static_cast<unsigned>(c));
      const DrawRect box_inner{core.box.left + 1, core.box.top + 1, core.box.right - 1, core.box.bottom - 1};
      for (const DrawLabel& text : core.numbers)
        if (!inside_box(text, core.box, scaled(kNumberMargin, dpi), measure))
          appendf(faults, "number %s leaves no margin inside its box\n", text.text.c_str());
      for (const DrawLabel& text : core.kind)
        if (!inside(rect_of(text), box_inner)) appendf(faults, "kind %s leaves its box\n", text.text.c_str());
    }
  }
  std::sort(drawn.begin(), drawn.end());
  std::vector<int> every;
  for (const auto& pkg : sys.pkg)
    for (uint32_t t = 0; t < pkg->threadMax; ++t) every.push_back(pkg->threadvec[t]);
  std::sort(every.begin(), every.end());
  if (drawn != every) appendf(faults, "%u numbers drawn for %u processors\n", static_cast<unsigned>(drawn.size()), static_cast<unsigned>(every.size()));
  const std::vector<DrawLabel> texts = all_texts(view);
  int overlaps = 0;
  for (std::size_t a = 0; a < texts.size(); ++a)
    for (std::size_t b = a + 1; b < texts.size(); ++b) {
      const DrawRect ra = rect_of(texts[a]), rb = rect_of(texts[b]);
      if (ra.left < rb.right && rb.left < ra.right && ra.top < rb.bottom && rb.top < ra.bottom && overlaps++ == 0)
        appendf(faults, "'%s' overlaps '%s'\n", texts[a].text.c_str(), texts[b].text.c_str());
    }
  if (overlaps > 1) appendf(faults, "%d overlapping pairs\n", overlaps);
  return faults;
}

// The drawing area of the main dialog as Wine lays it out for the dialog font, less its sunken edge.
constexpr int kAreaWidth = 551, kAreaHeight = 289, kScrollBar = 16;

TEST(TopologyViewTest, EveryProcessorInItsOwnBoxOnAnyMachine) {
  std::vector<CoreShape> hybrid = cores_of(8, 2, "P");
  for (const CoreShape& e : cores_of(16, 1, "E")) hybrid.push_back(e);
  const std::vector<CoreShape> mixed = {{2, ""}, {1, ""}, {2, ""}, {1, ""}, {1, ""}};
  struct Case {
    const char* what;
    int packages;
    std::vector<CoreShape> cores;
    bool fixed;  // the fixed layout shows it
  } const cases[] = {
      {"1 package of 1 core", 1, cores_of(1, 1), true},
      {"2 x 4 x 2", 2, cores_of(4, 2), true},
      {"12 packages of 8 x 2", 12, cores_of(8, 2), false},
      {"2 x 96 x 2", 2, cores_of(96, 2), false},
      {"1 x 64 x 4", 1, cores_of(64, 4), false},
      {"8 x 80", 8, cores_of(40, 2), false},
      {"hybrid 8P + 16E, 32 threads", 1, hybrid, false},
      {"cores of 1 and 2 threads", 1, mixed, false},
  };
  for (const Case& c : cases) {
    const FakeMachine machine = fake_machine(c.packages, c.cores);
    const TopologyView view =
        topology_view(machine.sys, machine.labels, kAreaWidth, kAreaHeight, fake_measure, kScrollBar);
    EXPECT_EQ(view_faults(machine.sys, view), "") << c.what;
    EXPECT_EQ(view.fixed_layout, c.fixed) << c.what;
    // The scroll bars are there exactly when the picture is larger than what they leave of the area.
    EXPECT_EQ(view.horizontal_bar, view.width > view.view_width) << c.what;
    EXPECT_EQ(view.vertical_bar, view.height > view.view_height) << c.what;
    EXPECT_EQ(view.view_width, kAreaWidth - (view.vertical_bar ? kScrollBar : 0)) << c.what;
    if (c.fixed) {
      EXPECT_EQ(view.packages, topology_layout(machine.sys, 0, 0)) << c.what;
    }
  }
}

// Packages that do not fit side by side wrap into rows, each row below the tallest frame before it;
// a machine that fits the area needs no scroll bar.
TEST(TopologyViewTest, PackagesWrapIntoRows) {
  const FakeMachine machine = fake_machine(12, cores_of(8, 2));
  const TopologyView view = topology_view(machine.sys, machine.labels, kAreaWidth, kAreaHeight, fake_measure, 16);
  std::vector<int> row_tops;
  for (const PackageDrawing& package : view.packages) {
    EXPECT_LE(package.frame.right, view.view_width) << package.label.text;
    if (row_tops.empty() || package.label.y != row_tops.back()) row_tops.push_back(package.label.y);
  }
  EXPECT_GT(row_tops.size(), 1u);
  EXPECT_FALSE(view.horizontal_bar);
  EXPECT_TRUE(view.vertical_bar);

  const FakeMachine small = fake_machine(2, cores_of(4, 2));
  const TopologyView fits = topology_view(small.sys, small.labels, kAreaWidth, kAreaHeight, fake_measure, 16);
  EXPECT_FALSE(fits.horizontal_bar || fits.vertical_bar);
  EXPECT_EQ(fits.view_width, kAreaWidth);
}

// Core kinds: each core box carries its kind and that kind's hatch, and a legend explains them; with
// one kind there is neither.
TEST(TopologyViewTest, KindsAreMarkedAndExplained) {
  std::vector<CoreShape> cores = cores_of(2, 2, "P");
  for (const CoreShape& e : cores_of(3, 1, "E")) cores.push_back(e);
  const FakeMachine machine = fake_machine(1, cores);
  const TopologyView view = topology_view(machine.sys, machine.labels, kAreaWidth, kAreaHeight, fake_measure, 16);
  std::vector<std::pair<std::string, int>> kinds;
  for (const CoreDrawing& core : view.packages.at(0).cores)
    kinds.emplace_back(core.kind.empty() ? "" : core.kind[0].text, core.hatch);
  EXPECT_EQ(kinds, (std::vector<std::pair<std::string, int>>{{"P", 0}, {"P", 0}, {"E", 1}, {"E", 1}, {"E", 1}}));
  ASSERT_EQ(view.legend.size(), 2u);
  EXPECT_EQ(view.legend[0].text.text, "P=パフォーマンスコア") << "the legend says what the letter stands for";
  EXPECT_EQ(view.legend[1].hatch, 1);
  EXPECT_EQ(view.legend_title.size(), 1u);
  for (const LegendEntry& entry : view.legend) EXPECT_LT(entry.sample.bottom, view.packages[0].label.y + 1);

  const FakeMachine plain = fake_machine(1, cores_of(5, 1));
  const TopologyView one = topology_view(plain.sys, plain.labels, kAreaWidth, kAreaHeight, fake_measure, 16);
  EXPECT_TRUE(one.legend.empty() && one.legend_title.empty());
  for (const CoreDrawing& core : one.packages.at(0).cores) EXPECT_TRUE(core.kind.empty());
}

// Recorded machines from hwloc's and libcpuid's tests, from a small pair of Xeons that the fixed
// layout shows to 384 threads, a hybrid and a Xeon Phi that it does not.
TEST(TopologyViewTest, RecordedMachines) {
  struct Case {
    const char* recording;
    bool fixed;
  } const cases[] = {
      {"hwloc/Intel-Nehalem-2xXeon-X5550.raw", true},
      {"hwloc/Intel-IvyBridge-12xXeon-E5-4620v2.raw", false},
      {"hwloc/AMD-19h-Zen4-2xEpyc-9654.raw", false},
      {"hwloc/AMD-K10-Istanbul-8xOpteron-8439SE.raw", false},
      // Twelve cores of two threads (80000008h and 8000001Eh, no leaf 0Bh), of two kinds (80000026h):
      // the boxes carry their kinds, which only the growing layout has room for.
      {"hwloc/AMD-1Ah-Zen5StrixPoint-RyzenAI9HX370.raw", false},
      {"hwloc/Intel-KnightsLanding-XeonPhi-7210.raw", false},
      {"libcpuid/intel/x86-64/raptor-cove/13th-gen-intel-core-i9-13900k.raw", false},
  };
  for (const Case& c : cases) {
    RecordedMachine machine = RecordedMachine::load(std::string(LEAFSCOPE_TESTDATA) + "/fixtures/" + c.recording);
    CPU_SYS sys;
    capture_system(sys, machine);
    const TopologyView view =
        topology_view(sys, core_kind_labels(sys), kAreaWidth, kAreaHeight, fake_measure, kScrollBar);
    EXPECT_EQ(view_faults(sys, view), "") << c.recording;
    EXPECT_EQ(view.fixed_layout, c.fixed) << c.recording;
  }
}

// At 144 and 192 DPI, with a font as much larger, every machine shows as at 96 DPI: the fixed layout
// for the same machines, with every length in proportion, and the growing layout with every number
// in its own box and clear of its outline.
TEST(TopologyViewTest, ScalesWithTheDpi) {
  struct Case {
    const char* what;
    int packages;
    std::vector<CoreShape> cores;
  } const cases[] = {
      {"1 package of 1 core", 1, cores_of(1, 1)},
      {"2 x 4 x 2", 2, cores_of(4, 2)},
      {"2 x 6 x 3", 2, cores_of(6, 3)},
      {"12 packages of 8 x 2", 12, cores_of(8, 2)},
      {"2 x 96 x 2", 2, cores_of(96, 2)},
      {"1 x 64 x 4", 1, cores_of(64, 4)},
      {"hybrid 8P + 16E", 1, [] {
         std::vector<CoreShape> cores = cores_of(8, 2, "P");
         for (const CoreShape& e : cores_of(16, 1, "E")) cores.push_back(e);
         return cores;
       }()},
  };
  for (const Case& c : cases) {
    const FakeMachine machine = fake_machine(c.packages, c.cores);
    const TopologyView base = topology_view(machine.sys, machine.labels, kAreaWidth, kAreaHeight, fake_measure, kScrollBar);
    for (int dpi : {144, 192}) {
      const std::string what = strf("%s at %d DPI", c.what, dpi);
      const TextMeasure measure = fake_measure_at(dpi);
      const TopologyView view = topology_view(machine.sys, machine.labels, scaled(kAreaWidth, dpi),
                                              scaled(kAreaHeight, dpi), measure, scaled(kScrollBar, dpi), dpi);
      EXPECT_EQ(view_faults(machine.sys, view, dpi, measure), "") << what;
      EXPECT_EQ(view.fixed_layout, base.fixed_layout) << what;
      if (!base.fixed_layout) continue;
      // The default lengths are whole pixels at both DPIs, so the fixed layout is the one at 96 DPI
      // with every coordinate multiplied.
      std::vector<PackageDrawing> expected = base.packages;
      auto scale = [dpi](int& v) { v = v * dpi / kBaseDpi; };
      for (PackageDrawing& package : expected) {
        for (int* v : {&package.label.x, &package.label.y, &package.frame.left, &package.frame.top,
                       &package.frame.right, &package.frame.bottom})
          scale(*v);
        for (CoreDrawing& core : package.cores) {
          for (int* v : {&core.box.left, &core.box.top, &core.box.right, &core.box.bottom}) scale(*v);
          for (DrawLabel& number : core.numbers) {
            scale(number.x);
            scale(number.y);
          }
        }
      }
      EXPECT_EQ(view.packages, expected) << what;
    }
  }
}

}  // namespace
