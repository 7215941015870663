// The processor underneath, as Linux lets a thread reach it.
#pragma once

#include <vector>

#include "capture/machine.h"

class LinuxMachine : public Machine {
 public:
  // Notes the calling thread's affinity: the processors it may run on (taskset's, a cpuset's), which
  // are the ones walked, and where run_on puts the thread back after a failed move.
  LinuxMachine();
  // The system's processor numbers, configured ones included; present() are those of the affinity
  // noted at construction (the kernel leaves offline processors out of it).
  unsigned processor_count() const override { return count_; }
  bool present(unsigned processor) const override;
  // Pins the calling thread to `processor` with sched_setaffinity and returns true once sched_getcpu
  // confirms it runs there; the affinity is then left at that processor. False when the processor is
  // not present, the process may not use it or the move is not confirmed: the thread then has the
  // affinity it had before the call (the last processor reached, or the one it started with).
  [[nodiscard]] bool run_on(unsigned processor) override;
  REG32 cpuid(uint32_t leaf, uint32_t sub) override;
  // Every thread pins itself, so each thread may have a machine of its own.
  std::unique_ptr<Machine> for_another_thread() const override;
  // A thread with a small stack, created with its affinity at `processor`, so that it starts there:
  // on a 15-processor guest with half its processors busy, a thread moved from an idle processor onto
  // a busy one while it runs waits for the running task's slice (2 to 4 ms), where one created there is
  // woken there and runs within microseconds, if it has a short time slice; it then goes back to the
  // starting thread's (see PosixThread::start). Its stack is one of those mapped, for every
  // processor, at the first start (see StackPool). Where the processor is refused, it starts where
  // the system puts it and its work's run_on moves it.
  std::unique_ptr<Thread> start_thread(unsigned processor, std::function<void(Machine&)> work) const override;
  std::optional<unsigned> processor_now() const override;
  bool still_on(unsigned processor) const override;
  std::optional<uint64_t> xcr0() const override;
  // The kernel's value for the processor: sysfs's microcode/version, else /proc/cpuinfo's
  // "microcode" line in that processor's block.
  std::optional<uint32_t> microcode(unsigned processor) const override;

 private:
  static constexpr unsigned kBitsPerWord = 8 * sizeof(unsigned long);
  bool in_start_mask(unsigned processor) const;
  unsigned count_;
  std::vector<unsigned long> start_mask_;  // the affinity at construction, as the kernel's bit array
  int last_ = -1;                          // the processor of the last confirmed move
  mutable bool stacks_reserved_ = false;  // the stacks of start_thread's threads, mapped at its first call
};
