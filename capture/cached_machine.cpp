#include "capture/cached_machine.h"

#include <cmath>
#include <exception>
#include <thread>

const REG32* CachedMachine::find(const Answers& answers, uint32_t leaf, uint32_t sub) {
  for (const Answer& a : answers)
    if (a.leaf == leaf && a.sub == sub) return &a.r;
  return nullptr;
}

bool CachedMachine::run_on(unsigned processor) {
  // Leaving the first processor visited: the others are asked the same questions all at once.
  if (!pool_tried_ && thread_on_ != kNowhere && processor != thread_on_) {
    pool_tried_ = true;
    read_others_at_once(answers_);
  }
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
  if (leaf != 2 && current_ != thread_on_ && prefetched(current_)) {
    if (const REG32* r = find(prefetched_[current_], leaf, sub)) return *r;
  }
  if (current_ != thread_on_) {
    // A question the pool did not ask: the thread goes there itself. The pool was there a moment ago,
    // so this fails only if the processor went away since; it then answers nothing rather than
    // answering for another processor.
    if (!machine_.run_on(current_)) return REG32{};
    answers_.clear();
    thread_on_ = current_;
  }
  if (leaf == 2) return machine_.cpuid(leaf, sub);
  if (const REG32* r = find(answers_, leaf, sub)) return *r;
  const REG32 r = machine_.cpuid(leaf, sub);
  answers_.push_back({leaf, sub, r});
  return r;
}

void CachedMachine::read_others_at_once(const Answers& questions) {
  const unsigned count = machine_.processor_count();
  std::vector<unsigned> others;
  for (unsigned p = 0; p < count; ++p)
    if (p != thread_on_) others.push_back(p);
  // One other processor is no faster with a pool than without.
  if (others.size() < 2 || questions.empty()) return;
  const auto threads = std::min<std::size_t>(
      others.size(), static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(others.size())))));

  prefetched_.assign(count, {});
  std::vector<std::thread> pool;
  for (std::size_t w = 0; w < threads; ++w) {
    std::unique_ptr<Machine> own = machine_.for_another_thread();
    if (!own) break;  // not shareable: every processor is left to the one thread
    auto visit = [this, &questions, &others, w, threads, own = std::move(own)] {
      for (std::size_t k = w; k < others.size(); k += threads) {
        const unsigned p = others[k];
        if (!own->run_on(p)) continue;
        Answers answers;
        answers.reserve(questions.size());
        for (const Answer& q : questions) answers.push_back({q.leaf, q.sub, own->cpuid(q.leaf, q.sub)});
        if (!own->still_on(p)) continue;
        prefetched_[p] = std::move(answers);
      }
    };
    try {
      pool.emplace_back(std::move(visit));
    } catch (const std::exception&) {
      break;  // a thread that cannot start leaves its share to the one thread
    }
  }
  for (std::thread& t : pool) t.join();
}
