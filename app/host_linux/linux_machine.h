// The processor underneath, as Linux lets a thread reach it.
#pragma once

#include "capture/machine.h"

class LinuxMachine : public Machine {
 public:
  LinuxMachine();
  unsigned processor_count() const override { return count_; }
  // Pins the calling thread to `processor` with sched_setaffinity and returns true once sched_getcpu
  // confirms it runs there; false when the process may not use that processor (the thread keeps its
  // previous affinity). The affinity is left at the processor, never restored.
  bool run_on(unsigned processor) override;
  REG32 cpuid(uint32_t leaf, uint32_t sub) override;

 private:
  unsigned count_;
};
