// The Windows machine seam, run under Wine or on Windows: processor groups and the live registers.
#ifdef _WIN32

#include "app/host_win32/win32_machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "recording/recorded_machine.h"

namespace {

TEST(ProcessorPlaces, NumbersRunAcrossGroupsAndSkipHoles) {
  // Two full groups of 64 and a third with processors 0, 1 and 3 only: 131 processors.
  const std::vector<ProcessorPlace> places = processor_places({~uint64_t{0}, ~uint64_t{0}, 0b1011});
  ASSERT_EQ(places.size(), 131u);
  const std::vector<std::pair<unsigned, ProcessorPlace>> cases = {
      {0, {0, 0}}, {63, {0, 63}}, {64, {1, 0}}, {127, {1, 63}}, {128, {2, 0}}, {129, {2, 1}}, {130, {2, 3}},
  };
  for (const auto& [index, place] : cases) EXPECT_EQ(places[index], place) << "processor " << index;
}

TEST(Win32Machine, RefusesAProcessorBeyondTheLast) {
  Win32Machine machine;
  ASSERT_GT(machine.processor_count(), 0u);
  EXPECT_FALSE(machine.run_on(machine.processor_count()));
}

// The registers that name the processor answering them: leaf 0, leaf 1 (initial APIC id in EBX) and
// every sub-leaf of 0Bh up to the first one of level type 0 (x2APIC id in EDX).
std::vector<std::pair<uint32_t, uint32_t>> identity_leaves(Machine& machine) {
  std::vector<std::pair<uint32_t, uint32_t>> leaves = {{0, 0}, {1, 0}};
  if (machine.cpuid(0, 0).eax < 0xB) return leaves;
  for (uint32_t sub = 0; sub < 8; ++sub) {
    leaves.push_back({0xB, sub});
    if (bits(machine.cpuid(0xB, sub).ecx, 15, 8) == 0) break;
  }
  return leaves;
}

// Compared with what `cpuid -r` printed for the same machine, processor by processor; the test's
// runner writes that dump and names it in LEAFSCOPE_CPUID_DUMP.
TEST(Win32Machine, EveryProcessorAnswersAsTheCpuidToolRecordedIt) {
  const char* dump = std::getenv("LEAFSCOPE_CPUID_DUMP");
  if (dump == nullptr || !std::filesystem::exists(dump)) GTEST_SKIP() << "no `cpuid -r` dump of this machine";
  RecordedMachine recorded = RecordedMachine::load(dump);
  Win32Machine live;
  ASSERT_EQ(live.processor_count(), recorded.processor_count());

  std::set<uint32_t> apic_ids;
  for (unsigned p = 0; p < live.processor_count(); ++p) {
    ASSERT_TRUE(live.run_on(p)) << "processor " << p;
    ASSERT_TRUE(recorded.run_on(p));
    for (const auto& [leaf, sub] : identity_leaves(recorded))
      EXPECT_EQ(live.cpuid(leaf, sub), recorded.cpuid(leaf, sub))
          << "processor " << p << " leaf " << std::hex << leaf << " sub-leaf " << sub;
    apic_ids.insert(bits(live.cpuid(1, 0).ebx, 31, 24));
  }
  // Distinct APIC ids show that the thread really moved from processor to processor.
  if (live.processor_count() <= 256) {
    EXPECT_EQ(apic_ids.size(), live.processor_count());
  }
}

}  // namespace

#endif  // _WIN32
