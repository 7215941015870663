// What the operating system enables, as a recording carries it: the usable x86-64 level, the
// analysis's marks and XCR0's component names.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "capture/cpu_sys.h"
#include "decode/os_state.h"
#include "decode/x86_64_level.h"
#include "recording/recorded_machine.h"
#include "report/analysis.h"
#include "report/machine_compare.h"
#include "tests/unit/cache_records.h"

namespace {

constexpr const char* kMark = "\t\t\tOS が状態を有効にしていないため使えません (XCR0)";

// How many of the feature lines that end in `line_end` the analysis marks on the line after.
int marked(const std::string& text, const std::string& line_end) {
  int marks = 0;
  const std::string key = line_end + "\n";
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const std::size_t next = at + key.size();
    if (text.compare(next, std::string(kMark).size(), kMark) == 0) ++marks;
  }
  return marks;
}

// A Zen 5 processor, which states AVX-512 (level 4), replayed with XCR0 as three kinds of system
// leave it: AVX-512 state off, everything on, and AVX state off too; and without XCR0 at all.
TEST(OsState, TheUsableLevelAndTheMarksFollowXcr0) {
  struct Case {
    std::optional<uint64_t> xcr0;
    std::optional<int> usable;
    bool avx512_marked, avx2_marked;
  };
  const Case cases[] = {
      {0x207, 3, true, false},
      {0x2e7, 4, false, false},
      {0x003, 2, true, true},
      {std::nullopt, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xcr0 ? std::to_string(*c.xcr0) : "none");
    RecordedMachine machine =
        RecordedMachine::load(cache_test::kTestData + "/fixtures/libcpuid/amd/zen5/amd-ryzen-9-9950x-16-core-processor.raw");
    machine.set_xcr0(c.xcr0);
    CPU_SYS sys;
    capture_system(sys, machine);
    ASSERT_FALSE(sys.packages().empty());
    const CPU_PKG& pkg = *sys.packages()[0];
    EXPECT_EQ(x86_64_level(pkg), 4) << "the processor's own level does not move";
    EXPECT_EQ(usable_x86_64_level(pkg), c.usable);
    std::string out;
    print_analysis(sys, out);
    EXPECT_EQ(marked(out, ":AVX512F") > 0, c.avx512_marked) << out;
    EXPECT_EQ(marked(out, ":AVX512BW") > 0, c.avx512_marked);
    EXPECT_EQ(marked(out, ":AVX2  instructions") > 0, c.avx2_marked);
    EXPECT_EQ(marked(out, ":AVX") > 0, c.avx2_marked);
    EXPECT_EQ(marked(out, ":SSE4A (sse4a)"), 0) << "a feature that needs no XCR0 state is never marked";
    EXPECT_EQ(out.find("\tXCR0\t0x") != std::string::npos, c.xcr0.has_value()) << "a recording without XCR0 reads as before";
  }
}

TEST(OsState, Xcr0ComponentsAreNamed) {
  EXPECT_EQ(xcr0_components(0x207), "x87 SSE AVX PKRU");
  EXPECT_EQ(xcr0_components(0x602e7), "x87 SSE AVX opmask ZMM_Hi256 Hi16_ZMM PKRU XTILECFG XTILEDATA");
  EXPECT_EQ(xcr0_components(uint64_t{1} << 40 | 1), "x87 bit 40");
}

// --compare names a difference in microcode or in XCR0 where both runs know it; a recording that
// holds neither (a dump) differs in neither.
TEST(OsState, CompareNamesAnotherMicrocodeOrXcr0) {
  struct Side {
    std::optional<uint64_t> xcr0;
    std::optional<uint32_t> microcode;
  };
  struct Case {
    Side a, b;
    std::vector<COMPARED_VALUE> identity;
  };
  const Case cases[] = {
      {{0x207, 0x0a201210}, {0x207, 0x0a201210}, {}},
      {{0x207, 0x0a201210}, {0x207, 0x0a201016}, {{"マイクロコード", "0x0a201210", "0x0a201016"}}},
      {{0x2e7, 0x0a201210}, {0x207, 0x0a201210}, {{"XCR0", "0x00000000000002e7", "0x0000000000000207"}}},
      {{0x2e7, 0x0a201210}, {0x207, 0x0a201016},
       {{"マイクロコード", "0x0a201210", "0x0a201016"}, {"XCR0", "0x00000000000002e7", "0x0000000000000207"}}},
      {{0x207, 0x0a201210}, {std::nullopt, std::nullopt}, {}},
  };
  const auto capture = [](const Side& side, CPU_SYS& sys) {
    RecordedMachine machine = RecordedMachine::load(cache_test::kTestData + "/fixtures/this-machine/AMD-EPYC-KVM-15cpu.raw");
    machine.set_xcr0(side.xcr0);
    std::map<uint32_t, uint32_t> microcode;
    for (unsigned p = 0; side.microcode && p < machine.processor_count(); ++p) microcode[p] = *side.microcode;
    machine.set_microcode(microcode);
    capture_system(sys, machine);
  };
  for (const Case& c : cases) {
    CPU_SYS a, b;
    capture(c.a, a);
    capture(c.b, b);
    const MACHINE_COMPARISON got = compare_machines(a, b);
    ASSERT_EQ(got.identity.size(), c.identity.size()) << c.identity.size() << " expected";
    for (std::size_t i = 0; i < c.identity.size(); ++i) {
      EXPECT_EQ(got.identity[i].what, c.identity[i].what);
      EXPECT_EQ(got.identity[i].a, c.identity[i].a);
      EXPECT_EQ(got.identity[i].b, c.identity[i].b);
    }
    EXPECT_EQ(got.same(), c.identity.empty());
  }
}

}  // namespace
