// The Windows machine seam, run under Wine or on Windows: processor groups and the live registers.
#ifdef _WIN32

#include "app/host_win32/win32_machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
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

// "Update Revision" holds the revision register whole: the revision is its upper four bytes; a value
// of any other size gives none.
TEST(UpdateRevision, IsTheUpperFourBytesOfEight) {
  struct Case {
    std::vector<unsigned char> bytes;
    std::optional<uint32_t> revision;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0xf4, 0, 0, 0}, 0x000000f4u},
      {{0, 0, 0, 0, 0x10, 0x12, 0x20, 0x0a}, 0x0a201210u},
      {{0xff, 0xff, 0xff, 0xff, 0x06, 0x30, 0x00, 0x05}, 0x05003006u},
      {{0, 0, 0, 0, 0, 0, 0, 0}, 0u},
      {{0x10, 0x12, 0x20, 0x0a}, std::nullopt},
      {{0, 0, 0, 0, 1, 0, 0, 0, 0}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(update_revision(c.bytes.data(), c.bytes.size()), c.revision) << c.bytes.size() << " bytes";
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

// The processor's own id: leaf 0Bh's x2APIC id where it has the leaf, else leaf 1's 8-bit APIC id.
uint32_t own_id(Machine& machine) {
  return machine.cpuid(0, 0).eax >= 0xB ? machine.cpuid(0xB, 0).edx : bits(machine.cpuid(1, 0).ebx, 31, 24);
}

// Compared with what `cpuid -r` printed for the same machine; the test's runner writes that dump and
// names it in LEAFSCOPE_CPUID_DUMP. Wine may show fewer processors than the tool read (those of the
// affinity it was started with) and may number them its own way, so each processor is matched with
// the tool's by its own id; distinct ids show that the thread really moved from processor to processor.
TEST(Win32Machine, EveryProcessorAnswersAsTheCpuidToolRecordedIt) {
  const char* dump = std::getenv("LEAFSCOPE_CPUID_DUMP");
  if (dump == nullptr || !std::filesystem::exists(dump)) GTEST_SKIP() << "no `cpuid -r` dump of this machine";
  RecordedMachine recorded = RecordedMachine::load(dump);
  std::map<uint32_t, unsigned> recorded_by_id;
  for (unsigned n = 0; n < recorded.processor_count(); ++n)
    if (recorded.run_on(n)) recorded_by_id.emplace(own_id(recorded), n);

  Win32Machine live;
  std::set<uint32_t> ids;
  unsigned present = 0, same_number = 0;
  for (unsigned p = 0; p < live.processor_count(); ++p) {
    if (!live.present(p)) continue;
    ++present;
    ASSERT_TRUE(live.run_on(p)) << "processor " << p;
    const uint32_t id = own_id(live);
    EXPECT_TRUE(ids.insert(id).second) << "processor " << p << " answers id " << id << " as an earlier one did";
    const auto match = recorded_by_id.find(id);
    if (match == recorded_by_id.end()) {
      ADD_FAILURE() << "processor " << p << ": the tool read no processor of id " << id;
      continue;
    }
    same_number += match->second == p ? 1 : 0;
    ASSERT_TRUE(recorded.run_on(match->second));
    for (const auto& [leaf, sub] : identity_leaves(recorded))
      EXPECT_EQ(live.cpuid(leaf, sub), recorded.cpuid(leaf, sub))
          << "processor " << p << " (the tool's " << match->second << ") leaf " << std::hex << leaf << " sub-leaf " << sub;
  }
  std::printf("%u processors shown, %u of them this process's, all of distinct ids, each answering as the tool's "
              "processor of its id (%u of them by the same number); the tool read %zu\n",
              live.processor_count(), present, same_number, recorded_by_id.size());
  EXPECT_GT(present, 0u);
}

}  // namespace

#endif  // _WIN32
