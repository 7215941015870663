// A machine that answers each CPUID of a processor only once, and that reads the other processors'
// answers with a pool of threads at once where the machine underneath allows it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "capture/machine.h"

// The scan and the capture of a package ask several leaves more than once on the same processor (leaf
// 0 and 1 for the ids, the topology leaves for the widths); every CPUID may be a trap to a hypervisor,
// so answers are kept. A move to the processor the thread already runs on costs nothing. Leaf 2 is
// never kept: the processor may answer it differently each time it is executed.
//
// Moving a thread onto a processor costs far more than the CPUIDs read there, and on a busy processor
// a thread moved while it runs waits for the running task's turn to end. So at the first run_on this
// thread starts a thread for every other processor at once, each placed there from its start where
// the host can (see Machine::start_thread), and reads the processor it runs on itself, without a
// move; each asks there what the scan asks every processor, and on the first processor also what the
// first package's capture asks. None waits for another. run_on to a processor the pool read waits
// for its reader (spinning a moment, then blocked) and needs no move: this thread stays where the
// system puts it, and a question the pool did not ask moves it there after all. Leaf 2 answers from
// the pool in the order it was executed there, each once. Where a thread cannot be started, the threads that did start read
// the processors left over, moving there one after another; a processor no thread could reach, or
// hold throughout, is left to this thread, which reports it as the seam says.
//
// Every CPUID that reaches the machine underneath, this thread's and the pool's, is confirmed on its
// processor before and after; when the system undid the move meanwhile (a cpuset change resets every
// thread's affinity), the move is made again and the CPUID repeated, up to kMoveRetries times. A
// processor that cannot be held so is lost: its CPUIDs answer zeros and still_on says false for it
// until the next run_on, so that the caller leaves it out rather than keep what it answered.
class CachedMachine : public Machine {
 public:
  explicit CachedMachine(Machine& machine);
  ~CachedMachine() override;  // waits for the pool's threads, told to take no further processor

  unsigned processor_count() const override { return machine_.processor_count(); }
  bool present(unsigned processor) const override { return machine_.present(processor); }
  bool run_on(unsigned processor) override;
  REG32 cpuid(uint32_t leaf, uint32_t sub) override;
  // Whether every answer given for `processor` since run_on put it there was read on it.
  bool still_on(unsigned processor) const override { return processor == current_ && !lost_; }

  // How often a move that the system undid is made again for one CPUID: a cpuset written over and
  // over while the capture runs is the most there is, and each round costs a move.
  static constexpr int kMoveRetries = 16;
  // Room for the answers of a processor, made before the pool starts: what the scan asks each one,
  // and what the first package's capture asks on the first, with their sub-leaves.
  static constexpr std::size_t kEveryAnswers = 32, kFirstAnswers = 512;
  // How long past the last start this thread spins for the pool's answers before it blocks: on a
  // 15-processor guest the readers are done within about 300 microseconds when the machine is quiet.
  static constexpr std::chrono::microseconds kSpinAhead{500};
  // What the pool asks, each processor on a thread of its own: `every` on every processor, and
  // `first` besides on the first processor present. Without it, every processor is visited by this
  // thread. Set before the first run_on.
  void ahead(std::function<void(Machine&)> every, std::function<void(Machine&)> first) {
    every_ = std::move(every);
    first_ = std::move(first);
  }

 private:
  struct Answer {
    uint32_t leaf, sub;
    REG32 r;
  };
  using Answers = std::vector<Answer>;
  struct Pool;

  void start_pool();
  // The pool's answers of `processor`, once its reader is done; null where the pool did not read it.
  const Answers* pool_answers(unsigned processor);
  static const REG32* find(const Answers& answers, uint32_t leaf, uint32_t sub);
  // CPUID on `processor` through `answers`: a question answered there before is answered again (not
  // leaf 2, whose answers follow one another); any other is read, confirmed and kept, leaf 2's only
  // where `keep_leaf2`. Where it cannot be confirmed, `lost` is set and the answer is zeros.
  static REG32 ask(Machine& machine, unsigned processor, Answers& answers, bool keep_leaf2, uint32_t leaf,
                   uint32_t sub, bool& lost);

  Machine& machine_;
  static constexpr unsigned kNowhere = ~0u;
  unsigned current_ = kNowhere;  // the processor asked about, where run_on last succeeded
  unsigned thread_on_ = kNowhere;  // where the thread itself runs, as the machine underneath put it
  bool lost_ = false;              // a CPUID of current_ could not be confirmed there since run_on
  bool pool_tried_ = false;
  std::function<void(Machine&)> every_, first_;
  std::unique_ptr<Pool> pool_;  // from the first run_on on
  const Answers* pooled_ = nullptr;  // the pool's answers of current_, when it read them
  std::size_t leaf2_used_ = 0;       // of pooled_'s leaf 2 answers, how many were given
  Answers answers_;                  // of thread_on_, read by this thread
};
