#include "capture/cached_machine.h"

bool CachedMachine::run_on(unsigned processor) {
  if (placed_ && processor == current_) return true;
  answers_.clear();
  placed_ = machine_.run_on(processor);
  current_ = processor;
  return placed_;
}

REG32 CachedMachine::cpuid(uint32_t leaf, uint32_t sub) {
  if (leaf == 2) return machine_.cpuid(leaf, sub);
  for (const Answer& a : answers_)
    if (a.leaf == leaf && a.sub == sub) return a.r;
  const REG32 r = machine_.cpuid(leaf, sub);
  answers_.push_back({leaf, sub, r});
  return r;
}
