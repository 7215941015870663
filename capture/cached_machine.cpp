#include "capture/cached_machine.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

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

// The threads reading the other processors, and what they share with the thread that started them.
struct CachedMachine::Pool {
  explicit Pool(unsigned count) : taken(count) {}
  std::vector<std::atomic<bool>> taken;  // by processor: some thread reads it (or this thread does)
  std::atomic<std::size_t> next{0};      // where the search for a processor nobody has taken goes on
  enum State : int { waiting, asked, called_off };
  std::atomic<int> state{waiting};
  // For the sleep after the spin: a mutex and a condition variable rather than the atomic's own wait,
  // with which a run of the mingw-w64 build under Wine was seen to keep a pool thread asleep for good
  // after the questions had been posted.
  std::mutex mutex;
  std::condition_variable changed;
  Answers questions;  // a copy, set before state turns to asked
  std::vector<std::thread> threads;

  // A processor nobody has taken yet, `here` first; false when none is left.
  bool take(int here, unsigned& processor) {
    if (here >= 0 && static_cast<std::size_t>(here) < taken.size() && !taken[here].exchange(true)) {
      processor = static_cast<unsigned>(here);
      return true;
    }
    for (std::size_t k; (k = next.fetch_add(1)) < taken.size();) {
      if (!taken[k].exchange(true)) {
        processor = static_cast<unsigned>(k);
        return true;
      }
    }
    return false;
  }

  // Waits for the questions: spinning first, since a thread that sleeps leaves its processor idle and
  // waking it again costs what a move costs; then sleeping, should the first processor take long.
  bool wait_for_questions() {
    for (int spins = 0; spins < 4096 && state.load(std::memory_order_acquire) == waiting; ++spins)
      std::this_thread::yield();
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return state.load(std::memory_order_acquire) != waiting; });
    return state.load(std::memory_order_acquire) == asked;
  }

  void set(State how) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      state.store(how, std::memory_order_release);
    }
    changed.notify_all();
  }

  void finish(State how) {
    set(how);
    for (std::thread& t : threads) t.join();
    threads.clear();
  }
};

CachedMachine::CachedMachine(Machine& machine) : machine_(machine) {}

CachedMachine::~CachedMachine() {
  if (pool_) pool_->finish(Pool::called_off);
}

const REG32* CachedMachine::find(const Answers& answers, uint32_t leaf, uint32_t sub) {
  for (const Answer& a : answers)
    if (a.leaf == leaf && a.sub == sub) return &a.r;
  return nullptr;
}

bool CachedMachine::run_on(unsigned processor) {
  if (!pool_tried_ && thread_on_ == kNowhere && !pool_) start_pool(processor);
  // Leaving the first processor reached: the others are asked the same questions all at once.
  if (!pool_tried_ && thread_on_ != kNowhere && processor != thread_on_) {
    pool_tried_ = true;
    ask_pool(answers_);
  }
  lost_ = false;
  if (prefetched(processor) || processor == thread_on_) {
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
  if (leaf != 2 && current_ != thread_on_ && prefetched(current_)) {
    if (const REG32* r = find(prefetched_[current_], leaf, sub)) return *r;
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
  if (leaf != 2) {
    if (const REG32* r = find(answers_, leaf, sub)) return *r;
  }
  REG32 r;
  if (!confirmed_cpuid(machine_, thread_on_, leaf, sub, r)) {
    lost_ = true;
    return REG32{};
  }
  if (leaf != 2) answers_.push_back({leaf, sub, r});
  return r;
}

void CachedMachine::start_pool(unsigned first) {
  const unsigned count = machine_.processor_count();
  unsigned in_use = 0;
  for (unsigned p = 0; p < count; ++p) in_use += machine_.present(p) ? 1 : 0;
  // One other processor is no faster with a pool than without.
  if (in_use < 3 || first >= count) return;
  const auto others = static_cast<double>(in_use - 1);
  const auto threads = static_cast<std::size_t>(std::ceil(std::sqrt(others)));

  std::unique_ptr<Machine> own = machine_.for_another_thread();
  if (!own) return;  // not shareable: every processor is left to the one thread

  pool_ = std::make_unique<Pool>(count);
  pool_->taken[first] = true;  // this thread's
  for (unsigned p = 0; p < count; ++p)
    if (!machine_.present(p)) pool_->taken[p] = true;  // a gap in the numbers, nobody's to read
  prefetched_.assign(count, {});
  for (std::size_t w = 0; w < threads; ++w) {
    if (w > 0 && !(own = machine_.for_another_thread())) break;
    auto visit = [this, pool = pool_.get(), own = std::move(own)] {
      bool have_questions = false;
      unsigned p = 0;
      for (int here = own->running_on(); pool->take(here, p); here = -1) {
        if (!own->run_on(p)) continue;
        if (!have_questions && !(have_questions = pool->wait_for_questions())) return;
        const Answers& questions = pool->questions;
        Answers answers;
        answers.reserve(questions.size());
        for (const Answer& q : questions) {
          REG32 r;
          if (!confirmed_cpuid(*own, p, q.leaf, q.sub, r)) break;
          answers.push_back({q.leaf, q.sub, r});
        }
        // A processor lost halfway is left to the one thread, which tries it once more.
        if (answers.size() == questions.size()) prefetched_[p] = std::move(answers);
      }
    };
    try {
      pool_->threads.emplace_back(std::move(visit));
    } catch (const std::exception&) {
      break;  // a thread that cannot start leaves its share to the others
    }
  }
}

void CachedMachine::ask_pool(const Answers& questions) {
  if (!pool_) return;
  if (questions.empty()) {
    pool_->finish(Pool::called_off);
  } else {
    pool_->questions = questions;  // this thread's own go on growing meanwhile
    pool_->set(Pool::asked);
    if (meanwhile_) meanwhile_(*this);
    pool_->finish(Pool::asked);
  }
  pool_.reset();
}
