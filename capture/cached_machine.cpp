#include "capture/cached_machine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// CPUID on `processor`, confirmed there before and after; a move that the system undid meanwhile is
// made again, up to kMoveRetries times. False when the thread cannot be held there.
bool confirmed_cpuid(Machine& machine, unsigned processor, uint32_t leaf, uint32_t sub, REG32& out) {
  for (int moves = 0; moves <= CachedMachine::kMoveRetries; ++moves) {
    if (moves > 0 && !machine.run_on(processor)) return false;
    if (!machine.still_on(processor)) continue;
    const REG32 r = machine.cpuid(leaf, sub);
    if (!machine.still_on(processor)) continue;
    out = r;
    return true;
  }
  return false;
}

}  // namespace

// The threads reading the processors, and what they share with the thread that started them.
struct CachedMachine::Pool {
  Pool(unsigned count, unsigned first, const std::function<void(Machine&)>& every,
       const std::function<void(Machine&)>& first_work)
      : claimed(count), state(count), answers(count), leaf2_given(count, 0), first(first), every(every),
        first_work(first_work) {}
  // The threads are waited for before what they use goes; those still reading take no further processor.
  ~Pool() {
    called_off = true;
    threads.clear();
  }

  // A processor's reader, asking through this machine: every answer confirmed on the processor and
  // kept in the order asked; none after the processor was lost.
  class Reader : public Machine {
   public:
    Reader(Machine& own, unsigned processor, Answers& answers) : own_(own), on_(processor), answers_(answers) {}
    unsigned processor_count() const override { return own_.processor_count(); }
    bool present(unsigned processor) const override { return own_.present(processor); }
    bool run_on(unsigned processor) override { return processor == on_ && !lost_; }
    bool still_on(unsigned processor) const override { return processor == on_ && !lost_; }
    REG32 cpuid(uint32_t leaf, uint32_t sub) override {
      if (lost_) return REG32{};
      // Leaf 2's answers too, in the order executed: the thread that asks later replays them.
      return ask(own_, on_, answers_, true, leaf, sub, lost_);
    }
    bool lost() const { return lost_; }

   private:
    Machine& own_;
    unsigned on_;
    Answers& answers_;
    bool lost_ = false;
  };

  // A processor nobody has claimed yet; false when none is left.
  bool take(unsigned& processor) {
    for (std::size_t k = 0; k < claimed.size(); ++k) {
      if (!claimed[k].load() && !claimed[k].exchange(true)) {
        processor = static_cast<unsigned>(k);
        return true;
      }
    }
    return false;
  }

  // Reads `processor` through `own`: moved there first, or, where `move` is false, only if the thread
  // runs there already (the thread that started the pool, on the processor the system gave it). The
  // answers go to the room made for them before the threads started, so that a reader seldom asks
  // for memory: the heap may be shared, and a reader that holds it while it waits for a busy
  // processor holds up every thread that asks for memory meanwhile.
  void visit(Machine& own, unsigned processor, bool move) {
    Answers& read = answers[processor];
    bool whole = false;
    try {
      if (move ? own.run_on(processor) : own.still_on(processor)) {
        Reader reader(own, processor, read);
        every(reader);
        if (processor == first && first_work) first_work(reader);
        whole = !reader.lost();
      }
    } catch (const std::exception&) {
      whole = false;  // out of memory: the processor is left to the thread that started the pool
    }
    {
      const std::lock_guard<std::mutex> lock(mutex);
      if (!whole) read.clear();
      state[processor] = whole ? done : unread;
    }
    finished.notify_all();
  }

  // A thread's work: the processor it was started for, then any nobody could start a thread for.
  void work(Machine& own, unsigned processor) {
    do visit(own, processor, true);
    while (!called_off && take(processor));
  }

  enum State : unsigned char { pending, done, unread };
  std::vector<std::atomic<bool>> claimed;  // by processor: some thread reads it, or nobody will
  std::atomic<bool> called_off{false};
  std::mutex mutex;
  std::condition_variable finished;
  // By processor, written under the mutex; read without it only to see whether it is still pending.
  std::vector<std::atomic<State>> state;
  std::chrono::steady_clock::time_point spin_until;  // see pool_answers
  // By processor, written by its reader alone and read by others once its state is done.
  std::vector<Answers> answers;
  std::vector<std::size_t> leaf2_given;  // by processor: leaf 2 answers given so far (this thread's)
  const unsigned first;                  // the first processor present, which is also asked first_work
  const std::function<void(Machine&)>& every;
  const std::function<void(Machine&)>& first_work;
  std::vector<std::unique_ptr<Machine::Thread>> threads;  // the starting thread's alone
};

CachedMachine::CachedMachine(Machine& machine) : machine_(machine) {}

CachedMachine::~CachedMachine() { pool_.reset(); }

const REG32* CachedMachine::find(const Answers& answers, uint32_t leaf, uint32_t sub) {
  for (const Answer& a : answers)
    if (a.leaf == leaf && a.sub == sub) return &a.r;
  return nullptr;
}

REG32 CachedMachine::ask(Machine& machine, unsigned processor, Answers& answers, bool keep_leaf2, uint32_t leaf,
                         uint32_t sub, bool& lost) {
  if (leaf != 2) {
    if (const REG32* r = find(answers, leaf, sub)) return *r;
  }
  REG32 r;
  if (!confirmed_cpuid(machine, processor, leaf, sub, r)) {
    lost = true;
    return REG32{};
  }
  if (leaf != 2 || keep_leaf2) answers.push_back({leaf, sub, r});
  return r;
}

void CachedMachine::start_pool() {
  pool_tried_ = true;
  if (!every_) return;
  const unsigned count = machine_.processor_count();
  std::vector<unsigned> order;
  for (unsigned p = 0; p < count; ++p)
    if (machine_.present(p)) order.push_back(p);
  if (order.size() < 2) return;  // one processor: this thread reads it as fast
  pool_ = std::make_unique<Pool>(count, order.front(), every_, first_);
  // Every processor is claimed before the first thread starts, so that none takes up one whose own
  // thread is yet to start; gaps in the numbers are nobody's to read.
  for (unsigned p = 0; p < count; ++p) {
    pool_->claimed[p] = true;
    if (!machine_.present(p)) pool_->state[p] = Pool::unread;
  }
  for (const unsigned p : order) pool_->answers[p].reserve(p == pool_->first ? kFirstAnswers : kEveryAnswers);
  // This thread starts every thread itself (a thread placed on a busy processor would start the rest
  // late) and reads the processor it runs on, which needs no thread and no move.
  const std::optional<unsigned> now = machine_.processor_now();
  const unsigned own = now && machine_.present(*now) ? *now : kNowhere;
  pool_->threads.reserve(order.size());
  // The first processor's reader starts last. It alone asks for memory as it reads (the first
  // package's capture), and so does each start here: a reader that waits for the heap meanwhile loses
  // a busy processor to the running task for that task's whole slice (measured on a 15-processor
  // guest with half of it busy: 2 ms more in half the runs).
  std::rotate(order.begin(), order.begin() + 1, order.end());
  for (const unsigned p : order) {
    if (p == own) continue;
    Pool* pool = pool_.get();
    std::unique_ptr<Machine::Thread> thread = machine_.start_thread(p, [pool, p](Machine& m) { pool->work(m, p); });
    // Where it cannot start, its processor is left to the threads that did, or to this one.
    if (thread) {
      pool_->threads.push_back(std::move(thread));
    } else {
      pool_->claimed[p] = false;
    }
  }
  if (pool_->threads.empty()) {
    pool_.reset();  // every processor is this thread's
    return;
  }
  pool_->spin_until = std::chrono::steady_clock::now() + kSpinAhead;
  if (own != kNowhere) pool_->visit(machine_, own, false);
}

const CachedMachine::Answers* CachedMachine::pool_answers(unsigned processor) {
  if (!pool_ || processor >= pool_->state.size()) return nullptr;
  std::unique_lock<std::mutex> lock(pool_->mutex);
  if (!pool_->claimed[processor].exchange(true)) {
    pool_->state[processor] = Pool::unread;  // nobody took it: it is this thread's
    return nullptr;
  }
  // Until kSpinAhead past the last start, spinning, then blocked. A thread that blocks gives up its
  // processor, and where idle processors halt (a virtual machine without a polling idle driver) each
  // wake-up costs the processor's own wake-up, tens of microseconds, while the readers are mostly
  // done within a few hundred; no reader waits for this processor, which is this thread's to read.
  if (pool_->state[processor] == Pool::pending && std::chrono::steady_clock::now() < pool_->spin_until) {
    lock.unlock();
    while (pool_->state[processor].load(std::memory_order_acquire) == Pool::pending &&
           std::chrono::steady_clock::now() < pool_->spin_until) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    lock.lock();
  }
  pool_->finished.wait(lock, [&] { return pool_->state[processor] != Pool::pending; });
  return pool_->state[processor] == Pool::done ? &pool_->answers[processor] : nullptr;
}

bool CachedMachine::run_on(unsigned processor) {
  if (!pool_tried_) start_pool();
  lost_ = false;
  pooled_ = pool_answers(processor);
  if (pooled_ != nullptr || processor == thread_on_) {
    current_ = processor;
    return true;
  }
  if (!machine_.run_on(processor)) return false;
  answers_.clear();
  current_ = thread_on_ = processor;
  return true;
}

REG32 CachedMachine::cpuid(uint32_t leaf, uint32_t sub) {
  if (lost_) return REG32{};
  if (pooled_ != nullptr && current_ != thread_on_) {
    if (leaf != 2) {
      if (const REG32* r = find(*pooled_, leaf, sub)) return *r;
    } else {
      // The pool's leaf 2 answers in the order they were executed, each given once.
      std::size_t& given = pool_->leaf2_given[current_];
      std::size_t seen = 0;
      for (const Answer& a : *pooled_)
        if (a.leaf == 2 && seen++ == given) {
          ++given;
          return a.r;
        }
    }
  }
  if (current_ != thread_on_) {
    // A question the pool did not ask: the thread goes there itself. The pool was there a moment ago,
    // so this fails only if the processor went away since; it is then lost rather than answered for
    // by another processor.
    if (!machine_.run_on(current_)) {
      lost_ = true;
      return REG32{};
    }
    answers_.clear();
    thread_on_ = current_;
  }
  return ask(machine_, thread_on_, answers_, false, leaf, sub, lost_);
}
