// The live seam on this machine against `cpuid -r`, processor by processor.
#ifdef __linux__
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sched.h>

#include <cstdio>
#include <memory>

#include "app/host_linux/linux_machine.h"
#include "recording/recorded_machine.h"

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

std::string run(const char* command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command, "r"), pclose);
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

TEST(LinuxMachine, ReadsWhatCpuidToolReadsOnEveryProcessor) {
  const std::string dump = run("cpuid -r 2>/dev/null");
  if (dump.empty()) GTEST_SKIP() << "the cpuid tool is not installed";
  RecordedMachine reference = RecordedMachine::parse(dump, "cpuid -r");
  LinuxMachine live;
  ASSERT_EQ(live.processor_count(), reference.processor_count());
  // Leaf 1 EBX and leaf 0Bh EDX carry the processor's own APIC ids: compared per processor, they show
  // that each read ran where it was asked to.
  const std::pair<uint32_t, uint32_t> rows[] = {{0, 0}, {1, 0}, {0x0B, 0}, {0x0B, 1}, {0x0B, 2}};
  for (unsigned cpu = 0; cpu < live.processor_count(); ++cpu) {
    ASSERT_TRUE(live.run_on(cpu)) << cpu;
    ASSERT_TRUE(reference.run_on(cpu));
    for (const auto& [leaf, sub] : rows) {
      const REG32 want = reference.cpuid(leaf, sub);
      if (leaf == 0x0B && want == REG32{}) continue;  // not recorded: the processor has no leaf 0Bh
      EXPECT_EQ(live.cpuid(leaf, sub), want) << "processor " << cpu << " leaf " << leaf << " sub " << sub;
    }
  }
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
  cpu_set_t every;  // earlier tests leave the thread pinned; start from every processor there is
  CPU_ZERO(&every);
  for (unsigned c = 0; c < LinuxMachine().processor_count() && c < CPU_SETSIZE; ++c) CPU_SET(c, &every);
  sched_setaffinity(0, sizeof every, &every);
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
  cpu_set_t all;
  CPU_ZERO(&all);
  for (const int c : start) CPU_SET(c, &all);
  sched_setaffinity(0, sizeof all, &all);  // the other tests run unpinned
}

}  // namespace
#endif
