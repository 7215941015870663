// The live seam on this machine against `cpuid -r`, processor by processor.
#ifdef __linux__
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "app/host_linux/linux_machine.h"
#include "capture/recorded_machine.h"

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
    reference.run_on(cpu);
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

}  // namespace
#endif
