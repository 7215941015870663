// Recordings that the fuzz targets found read wrongly (tests/data/fuzz/<target>/, which each target
// also runs first, every time): each is now read as its lines say.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "recording/recorded_machine.h"

namespace {

const std::string kFindings = std::string(LEAFSCOPE_TESTDATA) + "/fuzz/reader_cpuid_r/";

TEST(RecordingFindings, EachBadLineIsRefusedByItsNumber) {
  const std::pair<const char*, int> cases[] = {
      {"nul-hides-its-line.raw", 2},         // a NUL made the rest of its line vanish
      {"header-with-trailing-text.raw", 1},  // a row after "CPU 0:" on the same line was dropped
      {"repeated-processor.raw", 5},         // "CPU 1:" twice gave one more processor
      {"negative-processor.raw", 3},         // "CPU -1:" was read as processor 4294967295
      {"processor-out-of-range.raw", 1},
  };
  for (const auto& [file, line] : cases) {
    const std::string path = kFindings + file;
    try {
      RecordedMachine::load(path);
      ADD_FAILURE() << "accepted: " << file;
    } catch (const RecordingError& e) {
      EXPECT_NE(std::string(e.what()).find(path + ":" + std::to_string(line) + ": "), std::string::npos) << e.what();
    }
  }
}

TEST(RecordingFindings, LinesEndingInCrAloneReadAsLinesEndingInLf) {
  // Once read as one all-zero processor: the whole file was a single "CPU 0:" line.
  const std::string path = kFindings + "cr-only-line-ends.raw";
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  std::string lf = text.str();
  std::replace(lf.begin(), lf.end(), '\r', '\n');

  const RecordedMachine cr = RecordedMachine::load(path);
  const RecordedMachine expected = RecordedMachine::parse(lf, "lf");
  ASSERT_EQ(expected.processor_count(), 2u);
  ASSERT_EQ(cr.processor_count(), 2u);
  for (unsigned p = 0; p < 2; ++p) {
    ASSERT_EQ(expected.rows(p).size(), 2u);
    ASSERT_EQ(cr.rows(p).size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(cr.rows(p)[i].leaf, expected.rows(p)[i].leaf);
      EXPECT_EQ(cr.rows(p)[i].sub, expected.rows(p)[i].sub);
      EXPECT_EQ(cr.rows(p)[i].regs, expected.rows(p)[i].regs);
    }
  }
}

TEST(RecordingFindings, AByteOrderMarkBeforeTheFirstLineIsNoPartOfIt) {
  // The reader drops it; the fuzz target's own reading of the lines once took the header for a stray line.
  const RecordedMachine read = RecordedMachine::load(kFindings + "byte-order-mark.raw");
  ASSERT_EQ(read.processor_count(), 1u);
  ASSERT_EQ(read.rows(0).size(), 1u);
  EXPECT_EQ(read.rows(0)[0].regs, (REG32{1, 0x756e6547, 0x6c65746e, 0x49656e69}));
}

}  // namespace
