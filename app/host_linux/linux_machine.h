// The processor underneath, as Linux lets a thread reach it.
#pragma once

#include <vector>

#include "capture/machine.h"

class LinuxMachine : public Machine {
 public:
  LinuxMachine();  // notes the calling thread's affinity, which run_on restores after a failed move
  unsigned processor_count() const override { return count_; }
  // Pins the calling thread to `processor` with sched_setaffinity and returns true once sched_getcpu
  // confirms it runs there; the affinity is then left at that processor. False when the process may
  // not use that processor or the move is not confirmed: the thread then has the affinity it had
  // before the call (the last processor reached, or the one it started with).
  [[nodiscard]] bool run_on(unsigned processor) override;
  REG32 cpuid(uint32_t leaf, uint32_t sub) override;
  // Every thread pins itself, so each thread may have a machine of its own.
  std::unique_ptr<Machine> for_another_thread() const override;
  bool still_on(unsigned processor) const override;
  int running_on() const override;

 private:
  unsigned count_;
  std::vector<unsigned long> start_mask_;  // the affinity at construction, as the kernel's bit array
  int last_ = -1;                          // the processor of the last confirmed move
};
