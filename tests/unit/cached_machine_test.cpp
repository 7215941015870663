// The answers kept for the current processor: each CPUID runs once per visit, never leaf 2, and a
// move that cannot be made is never served from another processor's answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/cached_machine.h"
#include "capture/cpu_sys.h"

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

TEST(CachedMachine, AFailedMoveIsTriedAgainAndLeavesTheThreadWhereItWas) {
  Fake fake;
  CachedMachine m(fake);
  ASSERT_TRUE(m.run_on(0));
  m.cpuid(1, 0);
  EXPECT_FALSE(m.run_on(2));
  EXPECT_FALSE(m.run_on(2)) << "a failed move is not remembered as a place";
  EXPECT_EQ(fake.moves, 3u);
  ASSERT_TRUE(m.run_on(0));
  EXPECT_EQ(m.cpuid(1, 0).eax, 1u);
  EXPECT_EQ(fake.moves, 3u) << "the thread never left processor 0";
  EXPECT_EQ(fake.executions, 1u) << "so its answers still stand";
}

// A machine each thread may hold a copy of: processor p answers EAX = p * 100 + leaf and EBX = how
// many CPUIDs it had executed before; processor 3 is not ours to use. The counters are shared by
// every copy; `threads` bounds how many threads may be started.
struct Shared : Machine {
  struct Counts {
    std::atomic<unsigned> moves{0}, executions{0}, started{0};
    std::atomic<unsigned> by_processor[6] = {};
    unsigned threads = ~0u;
  };
  std::shared_ptr<Counts> counts = std::make_shared<Counts>();
  unsigned current = 0;
  bool pool = false;  // a copy, for a thread of the pool
  unsigned processor_count() const override { return 6; }
  bool run_on(unsigned processor) override {
    if (!pool) ++counts->moves;
    if (processor == 3) return false;
    current = processor;
    return true;
  }
  REG32 cpuid(uint32_t leaf, uint32_t) override {
    ++counts->executions;
    return {current * 100 + leaf, counts->by_processor[current]++, 0, 0};
  }
  std::unique_ptr<Machine> for_another_thread() const override {
    auto other = std::make_unique<Shared>();
    other->counts = counts;
    other->pool = true;
    return other;
  }
  std::unique_ptr<Thread> start_thread(unsigned processor, std::function<void(Machine&)> work) const override {
    if (counts->started++ >= counts->threads) return nullptr;
    return Machine::start_thread(processor, std::move(work));
  }
};

// Every processor is asked `every` ahead by the pool, the first also `first`: the thread itself then
// moves only for what the pool did not ask, and only a processor nobody could reach is refused. The
// same with as many threads as processors, with two (the others' share taken up by those two), and
// with none (every processor left to the thread).
TEST(CachedMachine, ThePoolAsksEveryProcessorAheadAndTheThreadMovesOnlyForTheRest) {
  for (const unsigned threads : {~0u, 2u, 0u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    Shared shared;
    shared.counts->threads = threads;
    CachedMachine m(shared);
    m.ahead([](Machine& p) { p.cpuid(1, 0), p.cpuid(0xB, 0), p.cpuid(1, 0); },
            [](Machine& first) { first.cpuid(7, 0), first.cpuid(2, 0), first.cpuid(2, 0); });
    for (const unsigned p : {0u, 1u, 2u, 4u, 5u}) {
      ASSERT_TRUE(m.run_on(p)) << p;
      EXPECT_EQ(m.cpuid(0xB, 0).eax, p * 100 + 0xB);
      EXPECT_EQ(m.cpuid(1, 0).eax, p * 100 + 1);
    }
    EXPECT_FALSE(m.run_on(3)) << "what the pool could not reach, the thread cannot either";
    ASSERT_TRUE(m.run_on(0));
    EXPECT_EQ(m.cpuid(7, 0).eax, 7u);
    // With all threads started the thread moves only to processor 3. With two, which start for
    // processors 1 and 2 (the first processor's starts last), the rest is taken by those two or by
    // the thread, whichever comes first, processor 0 with its first package among them.
    if (threads == ~0u) {
      EXPECT_EQ(shared.counts->moves.load(), 1u) << "only the move to processor 3 is the thread's own";
    }
    if (threads != 0) {
      // Leaf 2 on processor 0 in the order executed, each answer once, read ahead or not.
      EXPECT_EQ(m.cpuid(2, 0).ebx, 3u);
      EXPECT_EQ(m.cpuid(2, 0).ebx, 4u);
      EXPECT_EQ(shared.counts->executions.load(), 5u * 2 + 3) << "each question once, on each processor";
    }
    const unsigned moves = shared.counts->moves.load();
    EXPECT_EQ(m.cpuid(2, 0).eax, 2u) << "a third leaf 2 is executed on processor 0 itself";
    ASSERT_TRUE(m.run_on(4));
    EXPECT_EQ(m.cpuid(7, 0).eax, 407u) << "a question the pool did not ask there is asked on processor 4";
    if (threads == ~0u) {
      EXPECT_EQ(shared.counts->moves.load(), moves + 2) << "to processor 0, then to 4";
    } else if (threads == 0) {
      EXPECT_EQ(shared.counts->moves.load(), moves + 1) << "the thread is on processor 0 already";
    }
  }
}

// The thread that starts the pool reads the processor it runs on itself, with no thread and no move
// for it; where the system moved it away before it read there, it moves back as for any other.
TEST(CachedMachine, TheStartingThreadReadsWhereItRunsItself) {
  struct Placed : Shared {
    std::optional<unsigned> now;
    bool moved_away = false;  // the system moves the starting thread off `now` before it reads
    std::optional<unsigned> processor_now() const override { return now; }
    bool still_on(unsigned processor) const override { return pool || (!moved_away && processor == current); }
  };
  for (const bool moved_away : {false, true}) {
    SCOPED_TRACE(moved_away ? "moved away" : "stays");
    Placed placed;
    placed.now = placed.current = 4;
    placed.moved_away = moved_away;
    CachedMachine m(placed);
    m.ahead([](Machine& p) { p.cpuid(1, 0); }, [](Machine& first) { first.cpuid(7, 0); });
    ASSERT_TRUE(m.run_on(0));
    EXPECT_EQ(placed.counts->started.load(), 5u) << "a thread for every processor but 4";
    placed.moved_away = false;
    ASSERT_TRUE(m.run_on(4));
    EXPECT_EQ(m.cpuid(1, 0).eax, 401u);
    EXPECT_EQ(placed.counts->moves.load(), moved_away ? 1u : 0u);
    EXPECT_FALSE(m.run_on(3));
  }
}

TEST(CachedMachine, WithNothingToAskAheadEveryProcessorIsVisitedByTheThread) {
  Shared shared;
  CachedMachine m(shared);
  ASSERT_TRUE(m.run_on(5));
  EXPECT_EQ(m.cpuid(1, 0).eax, 501u);
  ASSERT_TRUE(m.run_on(0));
  EXPECT_EQ(m.cpuid(1, 0).eax, 1u);
  EXPECT_EQ(shared.counts->started.load(), 0u);
  EXPECT_EQ(shared.counts->moves.load(), 2u);
}

}  // namespace

// Processor p has APIC id p (two packages of four threads, two to a core); every CPUID may first be
// preceded by the system resetting the calling thread's affinity, which moves it to another processor
// the cpuset holds, so that the answer is that one's. Processor `removed`, when set, leaves the cpuset
// once `removal_at` CPUIDs have run or once it has been moved to `moves_before_removal` times. Every
// copy, one per thread, shares the counters.
struct Resetting : Machine {
  struct Shared {
    std::atomic<uint64_t> executions{0};
    std::atomic<unsigned> moves_to_removed{0};
    uint64_t seed = 0, removal_at = ~uint64_t{0};
    unsigned removed = ~0u, moves_before_removal = ~0u, reset_one_in = 8;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  unsigned current = 0;

  static constexpr unsigned kCount = 8;
  unsigned processor_count() const override { return kCount; }
  bool allowed(unsigned p) const {
    return p < kCount && !(p == shared->removed && (shared->executions.load() >= shared->removal_at ||
                                                    shared->moves_to_removed.load() > shared->moves_before_removal));
  }
  bool run_on(unsigned processor) override {
    if (processor == shared->removed) ++shared->moves_to_removed;
    if (!allowed(processor)) return false;
    current = processor;
    return true;
  }
  bool still_on(unsigned processor) const override { return current == processor; }
  // The thread that starts the pool reads where it runs itself, through the same resets.
  std::optional<unsigned> processor_now() const override { return current; }
  REG32 cpuid(uint32_t leaf, uint32_t sub) override {
    const uint64_t n = shared->executions.fetch_add(1);
    uint64_t h = (n + 1) * 0x9E3779B97F4A7C15ull ^ shared->seed;
    h ^= h >> 29;
    if (h % shared->reset_one_in == 0 || !allowed(current)) {
      // The reset: the scheduler takes the thread to some other processor the cpuset holds.
      for (unsigned step = 1 + static_cast<unsigned>(h >> 8) % (kCount - 1);; step = 1) {
        current = (current + step) % kCount;
        if (allowed(current)) break;
      }
    }
    const uint32_t apic = current;
    switch (leaf) {
      case 0: return {0x0B, 0x756e6547, 0x6c65746e, 0x49656e69};  // GenuineIntel, up to leaf 0Bh
      case 1: return {0x000306C3, apic << 24 | 8u << 16, 0, 0};
      case 0x0B:
        if (sub == 0) return {1, 2, 0x100, apic};          // two threads to a core
        if (sub == 1) return {2, 4, 0x201, apic};          // four threads to a package
        return {0, 0, sub, apic};
      default: return {};
    }
  }
  std::unique_ptr<Machine> for_another_thread() const override {
    auto other = std::make_unique<Resetting>();
    other->shared = shared;
    other->current = current;
    return other;
  }
};

// The scan and the capture through a machine whose affinity is reset between and during reads: no
// processor is ever recorded with another's APIC id, a processor that stays in the cpuset is always
// read, and one that leaves it is either read as itself or reported. Run many times, with resets of
// different frequency and a removal at different moments.
TEST(CachedMachine, AffinityResetsNeverRecordAnotherProcessorsRegisters) {
  for (uint64_t round = 0; round < 200; ++round) {
    Resetting machine;
    machine.shared->seed = round * 0x2545F4914F6CDD1Dull;
    machine.shared->reset_one_in = 2 + round % 7;
    if (round % 2 == 1) {
      machine.shared->removed = 1 + static_cast<unsigned>(round % 7);
      machine.shared->removal_at = round % 97;
    }
    CPU_SYS sys;
    capture_system(sys, machine);
    SCOPED_TRACE("round " + std::to_string(round));
    for (const CPU_KEY& key : sys.keyvec) {
      EXPECT_EQ(sys.apicvec[key.cpu], key.cpu) << "processor " << key.cpu;
      EXPECT_EQ(sys.x2apicvec[key.cpu], key.cpu) << "processor " << key.cpu;
    }
    for (unsigned p = 0; p < Resetting::kCount; ++p) {
      const bool read = std::any_of(sys.keyvec.begin(), sys.keyvec.end(), [&](const CPU_KEY& k) { return k.cpu == p; });
      const bool reported = std::count(sys.unreachable.begin(), sys.unreachable.end(), p) > 0;
      if (p == machine.shared->removed) {
        EXPECT_TRUE(read || reported) << "processor " << p << " neither read nor reported";
      } else {
        EXPECT_TRUE(read) << "processor " << p << " stayed allowed but was not read";
        EXPECT_FALSE(reported) << "processor " << p << " stayed allowed but was reported";
      }
    }
    for (const auto& pkg : sys.pkg) {
      const auto first = static_cast<uint32_t>(pkg->threadvec[0]);
      EXPECT_EQ(pkg->cpuid_tbl[1].ebx >> 24, first) << "package of processor " << first << ": leaf 1";
      ASSERT_GT(pkg->cpuid11_max, 0u);
      EXPECT_EQ(pkg->cpuid11_tbl[0].edx, first) << "package of processor " << first << ": leaf 0Bh";
    }
  }
}

// Processor 4, the first of the second package, is read by the pool during the scan and is gone when
// its package asks the leaves the pool did not: it is reported, and its package is captured on
// processor 5 rather than recorded with zeros.
TEST(CachedMachine, AProcessorLostAfterThePoolReadItIsReportedNotRecordedAsZeros) {
  Resetting machine;
  machine.shared->reset_one_in = ~0u;
  machine.shared->removed = 4;
  machine.shared->moves_before_removal = 1;
  CPU_SYS sys;
  capture_system(sys, machine);
  EXPECT_EQ(machine.shared->moves_to_removed.load(), 2u) << "one move of the pool's, one of the capture's";
  EXPECT_EQ(sys.unreachable, std::vector<unsigned>{4});
  ASSERT_EQ(sys.pkg.size(), 2u);
  EXPECT_EQ(sys.pkg[0]->threadvec[0], 0);
  EXPECT_EQ(sys.pkg[1]->threadvec[0], 5);
  EXPECT_EQ(sys.pkg[1]->cpuid_tbl[1].ebx >> 24, 5u);
}
