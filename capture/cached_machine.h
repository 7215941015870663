// A machine that answers each CPUID of a processor only once, and that reads the other processors'
// answers with a pool of threads at once where the machine underneath allows it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "capture/machine.h"

// The scan and the capture of a package ask several leaves more than once on the same processor (leaf
// 0 and 1 for the ids, the topology leaves for the widths); every CPUID may be a trap to a hypervisor,
// so answers are kept. A move to the processor the thread already runs on costs nothing. Leaf 2 is
// never kept: the processor may answer it differently each time it is executed.
//
// Moving a thread onto an idle processor costs far more than the CPUIDs read there, and the scan asks
// every processor the same questions. So when the first processor is visited, a pool of about sqrt(n)
// threads starts for the others: each takes the processor it finds itself on, when nobody has taken
// it, and then the next one nobody has, pins itself there and confirms where it ran before and after
// each of its reads; their moves overlap this thread's. Once the scan leaves the first processor it reached,
// the questions asked there are put to every other processor the pool stands on or reaches. From
// then on run_on to a processor with such answers needs no move (the thread stays on the first
// processor, where the first package is usually captured); a question the pool did not ask moves the
// thread there after all. A processor the pool could not reach is left to the one thread, which
// reports it as the seam says.
//
// Every CPUID that reaches the machine underneath, this thread's and the pool's, is confirmed on its
// processor before and after; when the system undid the move meanwhile (a cpuset change resets every
// thread's affinity), the move is made again and the CPUID repeated, up to kMoveRetries times. A
// processor that cannot be held so is lost: its CPUIDs answer zeros and still_on says false for it
// until the next run_on, so that the caller leaves it out rather than keep what it answered.
class CachedMachine : public Machine {
 public:
  explicit CachedMachine(Machine& machine);
  ~CachedMachine() override;  // calls off a pool still waiting for its questions

  unsigned processor_count() const override { return machine_.processor_count(); }
  bool present(unsigned processor) const override { return machine_.present(processor); }
  bool run_on(unsigned processor) override;
  REG32 cpuid(uint32_t leaf, uint32_t sub) override;
  // Whether every answer given for `processor` since run_on put it there was read on it.
  bool still_on(unsigned processor) const override { return processor == current_ && !lost_; }

  // How often a move that the system undid is made again for one CPUID: a cpuset written over and
  // over while the capture runs is the most there is, and each round costs a move.
  static constexpr int kMoveRetries = 16;
  // Work for this thread while the pool reads: it runs on the first processor reached, through this
  // machine, so that what it asks is kept there. Not run when there is no pool.
  void meanwhile(std::function<void(Machine&)> work) { meanwhile_ = std::move(work); }

 private:
  struct Answer {
    uint32_t leaf, sub;
    REG32 r;
  };
  using Answers = std::vector<Answer>;
  struct Pool;

  void start_pool(unsigned first);
  void ask_pool(const Answers& questions);
  static const REG32* find(const Answers& answers, uint32_t leaf, uint32_t sub);
  bool prefetched(unsigned processor) const {
    return processor < prefetched_.size() && !prefetched_[processor].empty();
  }

  Machine& machine_;
  static constexpr unsigned kNowhere = ~0u;
  unsigned current_ = kNowhere;  // the processor asked about, where run_on last succeeded
  unsigned thread_on_ = kNowhere;  // where the thread itself runs, as the machine underneath put it
  bool lost_ = false;              // a CPUID of current_ could not be confirmed there since run_on
  bool pool_tried_ = false;
  std::function<void(Machine&)> meanwhile_;
  std::unique_ptr<Pool> pool_;      // from the first run_on until the pool has answered
  Answers answers_;                 // of thread_on_, read by this thread
  // By processor, read by the pool; empty where the pool did not read (it never asks no question).
  // Written by the pool only after it has its questions, and read here only after it has finished.
  std::vector<Answers> prefetched_;
};
