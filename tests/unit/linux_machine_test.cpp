// The live seam on this machine against `cpuid -r`, processor by processor.
#ifdef __linux__
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/host_linux/linux_machine.h"
#include "recording/recorded_machine.h"
#include "tests/pipeline/live_reference.h"

namespace {
bool g_never_confirm = false;
}  // namespace

// This test program's own sched_getcpu stands in front of the C library's, so that one test can have a
// move that the kernel accepts but that never shows.
extern "C" int sched_getcpu() {
  if (g_never_confirm) return -1;
  using GetCpu = int (*)();
  static const GetCpu real = reinterpret_cast<GetCpu>(dlsym(RTLD_NEXT, "sched_getcpu"));
  return real();
}

namespace {

using live_reference::AffinityKept;

TEST(LinuxMachine, ReadsWhatCpuidToolReadsOnEveryProcessor) {
  const std::string dump = live_reference::cpuid_tool_dump();
  if (dump.empty()) GTEST_SKIP() << "the cpuid tool is not installed";
  RecordedMachine reference = live_reference::cpuid_tool_machine(dump);
  const AffinityKept kept;
  LinuxMachine live;
  // Leaf 1 EBX and leaf 0Bh EDX carry the processor's own APIC ids: compared per processor, they show
  // that each read ran where it was asked to.
  const std::pair<uint32_t, uint32_t> rows[] = {{0, 0}, {1, 0}, {0x0B, 0}, {0x0B, 1}, {0x0B, 2}};
  unsigned walked = 0, compared = 0;
  for (unsigned cpu = 0; cpu < live.processor_count(); ++cpu) {
    if (!live.present(cpu)) continue;
    ++walked;
    ASSERT_TRUE(live.run_on(cpu)) << cpu;
    if (!reference.run_on(cpu)) continue;  // a processor the tool did not print
    ++compared;
    for (const auto& [leaf, sub] : rows) {
      const REG32 want = reference.cpuid(leaf, sub);
      if (leaf == 0x0B && want == REG32{}) continue;  // not recorded: the processor has no leaf 0Bh
      EXPECT_EQ(live.cpuid(leaf, sub), want) << "processor " << cpu << " leaf " << leaf << " sub " << sub;
    }
  }
  std::printf("%u processors this process may run on (system numbers below %u), %u compared with the tool's\n", walked,
              live.processor_count(), compared);
  EXPECT_GT(walked, 0u);
  if (compared == 0) GTEST_SKIP() << "the tool printed none of the processors this process may run on";
}

// The processors walked are those of the affinity the machine was made with, by their system numbers;
// the others are refused even where the kernel would allow the move.
TEST(LinuxMachine, WalksTheProcessorsOfItsStartingAffinity) {
  const AffinityKept kept;
  const LinuxMachine every;
  unsigned last = 0;
  for (unsigned c = 0; c < every.processor_count(); ++c)
    if (every.present(c)) last = c;
  if (last >= CPU_SETSIZE) GTEST_SKIP() << "processor " << last << " is past a fixed processor mask";
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(last, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  LinuxMachine restricted;
  EXPECT_EQ(restricted.processor_count(), every.processor_count()) << "the numbers stay the system's";
  for (unsigned c = 0; c < every.processor_count(); ++c) {
    EXPECT_EQ(restricted.present(c), c == last) << "processor " << c;
    if (c != last) {
      EXPECT_FALSE(restricted.run_on(c)) << "processor " << c;
    }
  }
  EXPECT_TRUE(restricted.run_on(last));
}

// A thread started for a processor runs there from its start, not moved there by its work: every
// processor's at once, each on a stack of its own.
TEST(LinuxMachine, AThreadStartsOnItsProcessor) {
  const AffinityKept kept;
  const LinuxMachine live;
  std::vector<unsigned> wanted;
  for (unsigned c = 0; c < live.processor_count(); ++c)
    if (live.present(c)) wanted.push_back(c);
  std::vector<int> started_on(wanted.size(), -1);
  std::vector<std::optional<unsigned>> said(wanted.size());
  {
    std::vector<std::unique_ptr<Machine::Thread>> threads;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
      threads.push_back(live.start_thread(wanted[k], [&, k](Machine& own) {
        started_on[k] = sched_getcpu();
        said[k] = own.processor_now();
      }));
      ASSERT_NE(threads.back(), nullptr) << wanted[k];
    }
  }
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    EXPECT_EQ(started_on[k], static_cast<int>(wanted[k]));
    EXPECT_EQ(said[k], std::optional<unsigned>(wanted[k]));
  }
}

// The short time slice a thread is started with leaves the starting thread as it was (its slice, its
// nice value, a policy other than the default), and the started thread ends with the starting one's
// slice and nice value.
TEST(LinuxMachine, StartingAThreadLeavesTheSchedulingAsItWas) {
  struct Scheduling {
    int policy, nice;
    uint64_t slice;
    bool operator==(const Scheduling&) const = default;
  };
  const auto now = [] {
    struct {
      uint32_t size, policy;
      uint64_t flags;
      int32_t nice;
      uint32_t priority;
      uint64_t runtime, deadline, period;
      uint32_t util_min, util_max;
    } attr{};
    EXPECT_EQ(syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0), 0);
    return Scheduling{sched_getscheduler(0), getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), attr.runtime};
  };
  std::thread([&] {
    ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 7), 0);
    const LinuxMachine live;
    for (const int policy : {SCHED_OTHER, SCHED_BATCH}) {
      const sched_param none{};
      ASSERT_EQ(sched_setscheduler(0, policy, &none), 0);
      const Scheduling before = now();
      std::optional<Scheduling> started;
      const unsigned here = static_cast<unsigned>(sched_getcpu());
      live.start_thread(here, [&](Machine&) { started = now(); }).reset();
      EXPECT_EQ(now(), before) << "policy " << policy;
      EXPECT_EQ(started, before) << "policy " << policy;
    }
  }).join();
}

TEST(LinuxMachine, RefusesAProcessorThatDoesNotExist) {
  LinuxMachine live;
  EXPECT_FALSE(live.run_on(live.processor_count() + 4096));
}

std::vector<int> affinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

// A move that is not confirmed leaves the thread where it was: first with the affinity it started
// with, then at the last processor reached.
TEST(LinuxMachine, AnUnconfirmedMoveRestoresTheAffinity) {
  const AffinityKept kept;
  const std::vector<int> start = affinity();
  if (start.size() < 2) GTEST_SKIP() << "one processor: no move to fail";
  LinuxMachine live;
  g_never_confirm = true;
  const bool moved = live.run_on(static_cast<unsigned>(start[1]));
  g_never_confirm = false;
  EXPECT_FALSE(moved);
  EXPECT_EQ(affinity(), start);

  ASSERT_TRUE(live.run_on(static_cast<unsigned>(start[0])));
  g_never_confirm = true;
  const bool moved_again = live.run_on(static_cast<unsigned>(start[1]));
  g_never_confirm = false;
  EXPECT_FALSE(moved_again);
  EXPECT_EQ(affinity(), std::vector<int>{start[0]});
}

}  // namespace
#endif
