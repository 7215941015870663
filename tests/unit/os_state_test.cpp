// What the operating system enables, as a recording carries it: the usable x86-64 level, the
// analysis's marks and XCR0's component names.
#include <gtest/gtest.h>

#include <string>

#include "capture/cpu_sys.h"
#include "decode/os_state.h"
#include "decode/x86_64_level.h"
#include "recording/recorded_machine.h"
#include "report/analysis.h"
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

}  // namespace
