// A machine that answers each CPUID of the processor the thread is on only once.
#pragma once

#include <vector>

#include "capture/machine.h"

// The scan and the capture of a package ask several leaves more than once on the same processor (leaf
// 0 and 1 for the ids, the topology leaves for the widths); every CPUID may be a trap to a hypervisor,
// so the answers of the current processor are kept until the thread moves. A move to the processor
// the thread already runs on costs nothing. Leaf 2 is never kept: the processor may answer it
// differently each time it is executed.
class CachedMachine : public Machine {
 public:
  explicit CachedMachine(Machine& machine) : machine_(machine) {}

  unsigned processor_count() const override { return machine_.processor_count(); }
  bool run_on(unsigned processor) override;
  REG32 cpuid(uint32_t leaf, uint32_t sub) override;

 private:
  struct Answer {
    uint32_t leaf, sub;
    REG32 r;
  };
  Machine& machine_;
  bool placed_ = false;  // the thread runs on current_, and answers_ are current_'s
  unsigned current_ = 0;
  std::vector<Answer> answers_;
};
