// The one seam between capture and the machine underneath.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "capture/cpu_pkg.h"

// What capture needs from the machine underneath: how many logical processors there are, moving the
// calling thread onto one of them, and CPUID as that processor answers it.
class Machine {
 public:
  virtual ~Machine() = default;
  // One past the highest system processor number; the numbers in between that are not present()
  // are gaps (offline, or not among the processors this process runs on), left out without a word.
  virtual unsigned processor_count() const = 0;
  virtual bool present(unsigned processor) const { return processor < processor_count(); }
  // Moves the calling thread onto `processor` (0 .. processor_count() - 1) and returns once the thread
  // runs there, without sleeping a fixed time. Returns false, leaving the thread where it was, when the
  // processor cannot be reached (offline, or outside what this process may use).
  [[nodiscard]] virtual bool run_on(unsigned processor) = 0;
  // CPUID with EAX = leaf and ECX = sub on the processor the thread was last moved to.
  virtual REG32 cpuid(uint32_t leaf, uint32_t sub) = 0;

  // A machine that another thread may use at the same time as this one, moving that thread with its
  // own run_on; null when the machine cannot be shared so (then one thread visits every processor).
  virtual std::unique_ptr<Machine> for_another_thread() const { return nullptr; }
  // A thread started by start_thread; destroying it waits for the thread to end.
  class Thread {
   public:
    virtual ~Thread() = default;
  };
  // Starts a thread that runs `work` with a machine of its own (for_another_thread's), which `work`
  // then moves onto `processor` with its run_on: the host chooses the thread's stack and where it
  // starts (on `processor` already, where it can). Null when no thread can be started.
  virtual std::unique_ptr<Thread> start_thread(unsigned processor, std::function<void(Machine&)> work) const;
  // The processor the calling thread runs on at this moment (as run_on numbers them), wherever the
  // system put it; none where the host cannot tell.
  virtual std::optional<unsigned> processor_now() const { return std::nullopt; }
  // XCR0, the register states the operating system saves and so lets programs use, as XGETBV reads
  // it where CPUID states OSXSAVE; none where that is unknown (OSXSAVE clear, or a recording that does
  // not hold it).
  virtual std::optional<uint64_t> xcr0() const { return std::nullopt; }
  // The state components the operating system's own interface says it enabled (Windows:
  // GetEnabledXStateFeatures), beside the xcr0 the processor reads; none where there is no such
  // interface or the recording does not hold it.
  virtual std::optional<uint64_t> os_xstate() const { return std::nullopt; }
  // The revision of the microcode `processor` runs, as the operating system reports it (it reads the
  // revision register when it loads an update); none where the system or the recording does not say.
  virtual std::optional<uint32_t> microcode(unsigned processor) const {
    (void)processor;
    return std::nullopt;
  }
  // Whether the calling thread still runs on `processor`, where run_on put it: asked before and after
  // each CPUID, so that no answer is kept for a processor the thread was moved off meanwhile (the
  // system may undo a move at any time: a change of the process's cpuset resets every thread's
  // affinity).
  virtual bool still_on(unsigned processor) const {
    (void)processor;
    return true;
  }
};
