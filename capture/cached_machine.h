// A machine that answers each CPUID of a processor only once, and that reads the other processors'
// answers with a pool of threads at once where the machine underneath allows it.
#pragma once

#include <vector>

#include "capture/machine.h"

// The scan and the capture of a package ask several leaves more than once on the same processor (leaf
// 0 and 1 for the ids, the topology leaves for the widths); every CPUID may be a trap to a hypervisor,
// so answers are kept. A move to the processor the thread already runs on costs nothing. Leaf 2 is
// never kept: the processor may answer it differently each time it is executed.
//
// Moving a thread onto an idle processor costs far more than the CPUIDs read there, and the scan asks
// every processor the same questions. So once the scan leaves the first processor it visited, the
// questions asked there are put to every other processor by a pool of about sqrt(n) threads, each
// pinned in turn to its share of the processors and confirming where it ran before and after its
// reads. From then on run_on to a processor with such answers needs no move (the thread stays on the
// first processor, where the first package is usually captured); a question the pool did not ask
// moves the thread there after all. A processor the pool could not reach is left to the one
// thread, which reports it as the seam says.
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
  using Answers = std::vector<Answer>;

  void read_others_at_once(const Answers& questions);
  static const REG32* find(const Answers& answers, uint32_t leaf, uint32_t sub);
  bool prefetched(unsigned processor) const {
    return processor < prefetched_.size() && !prefetched_[processor].empty();
  }

  Machine& machine_;
  static constexpr unsigned kNowhere = ~0u;
  unsigned current_ = kNowhere;  // the processor asked about, where run_on last succeeded
  unsigned thread_on_ = kNowhere;  // where the thread itself runs, as the machine underneath put it
  bool pool_tried_ = false;
  Answers answers_;                 // of thread_on_, read by this thread
  // By processor, read by the pool; empty where the pool did not read (it never asks no question).
  std::vector<Answers> prefetched_;
};
