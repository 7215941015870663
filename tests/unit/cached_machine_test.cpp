// The answers kept for the current processor: each CPUID runs once per visit, never leaf 2, and a
// move that cannot be made is never served from another processor's answers.
#include <gtest/gtest.h>

#include "capture/cached_machine.h"

namespace {

// Processor p answers EAX = p * 100 + leaf, and a fresh EBX on every execution, so a kept answer shows.
struct Fake : Machine {
  unsigned moves = 0, executions = 0, current = 0;
  unsigned processor_count() const override { return 3; }
  bool run_on(unsigned processor) override {
    ++moves;
    if (processor == 2) return false;  // not ours to use
    current = processor;
    return true;
  }
  REG32 cpuid(uint32_t leaf, uint32_t) override { return {current * 100 + leaf, ++executions, 0, 0}; }
};

TEST(CachedMachine, AnswersEachLeafOncePerVisitAndLeafTwoEveryTime) {
  Fake fake;
  CachedMachine m(fake);
  ASSERT_TRUE(m.run_on(1));
  const REG32 first = m.cpuid(0xB, 1);
  EXPECT_EQ(m.cpuid(0xB, 1), first);
  EXPECT_NE(m.cpuid(0xB, 0), first) << "another sub-leaf is another question";
  EXPECT_NE(m.cpuid(2, 0).ebx, m.cpuid(2, 0).ebx) << "leaf 2 is executed each time it is asked";
  ASSERT_TRUE(m.run_on(1));
  EXPECT_EQ(fake.moves, 1u) << "staying on the processor needs no move";
  EXPECT_EQ(m.cpuid(0xB, 1), first);

  ASSERT_TRUE(m.run_on(0));
  EXPECT_EQ(m.cpuid(0xB, 1).eax, 0xBu) << "processor 0 answers for itself";
  EXPECT_EQ(fake.executions, 5u);
}

TEST(CachedMachine, AFailedMoveKeepsNoAnswerAndIsTriedAgain) {
  Fake fake;
  CachedMachine m(fake);
  ASSERT_TRUE(m.run_on(0));
  m.cpuid(1, 0);
  EXPECT_FALSE(m.run_on(2));
  EXPECT_FALSE(m.run_on(2)) << "a failed move is not remembered as a place";
  EXPECT_EQ(fake.moves, 3u);
  ASSERT_TRUE(m.run_on(0));
  m.cpuid(1, 0);
  EXPECT_EQ(fake.executions, 2u) << "processor 0's answers were dropped when the thread left";
}

}  // namespace
