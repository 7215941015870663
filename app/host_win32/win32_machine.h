// The processor underneath, as Windows lets a thread reach it: every logical processor of every
// processor group, so machines with more than 32 or more than 64 processors are captured whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "capture/machine.h"

// Where one logical processor sits: its processor group and its number inside the group.
struct ProcessorPlace {
  uint16_t group;
  uint8_t number;  // 0 .. 63
  friend bool operator==(const ProcessorPlace&, const ProcessorPlace&) = default;
};

// System processor numbers from the groups' active-processor masks (mask g for group g): the set bits
// of group 0 from bit 0 up, then those of group 1, and so on.
std::vector<ProcessorPlace> processor_places(const std::vector<uint64_t>& active_masks);

// The revision in the registry's "Update Revision" of a processor: an 8-byte binary value whose upper
// four bytes (little-endian) hold it, the lower four being the rest of the revision register; none
// for a value of any other size.
std::optional<uint32_t> update_revision(const unsigned char* bytes, std::size_t size);

class Win32Machine : public Machine {
 public:
  Win32Machine();
  // Every active logical processor of every group. System processor number i runs across the groups
  // in group order and, inside a group, in processor-number order.
  unsigned processor_count() const override { return static_cast<unsigned>(where_.size()); }
  // Those of the process's affinity mask, where the system has one group; all of them on more.
  bool present(unsigned processor) const override;
  // Sets the calling thread's group affinity to the one processor `processor` and returns true once
  // GetCurrentProcessorNumberEx reports the thread running there (yielding meanwhile, never sleeping
  // a fixed time). The affinity is left at that processor, never restored. Returns false when the
  // processor is not present or cannot be reached within a bounded number of yields; the thread's
  // previous affinity is then put back, so it stays where it was.
  [[nodiscard]] bool run_on(unsigned processor) override;
  REG32 cpuid(uint32_t leaf, uint32_t sub) override;
  // Every thread sets its own group affinity, so each thread may have a machine of its own.
  std::unique_ptr<Machine> for_another_thread() const override { return std::make_unique<Win32Machine>(*this); }
  // A thread with a small stack, started where the system puts it; its work moves it.
  std::unique_ptr<Thread> start_thread(unsigned processor, std::function<void(Machine&)> work) const override;
  std::optional<unsigned> processor_now() const override;
  bool still_on(unsigned processor) const override;
  std::optional<uint64_t> xcr0() const override;
  // GetEnabledXStateFeatures, looked up at run time: systems before Windows 7 SP1 (and some Wine
  // versions) lack it.
  std::optional<uint64_t> os_xstate() const override;
  // "Update Revision" under HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\N, N being the system
  // processor number; none where the system writes no such value (Wine, for one).
  std::optional<uint32_t> microcode(unsigned processor) const override;

 private:
  std::vector<ProcessorPlace> where_;  // by system processor number
  uint64_t process_mask_ = 0;          // the process's processors in its one group; 0: every one
};
