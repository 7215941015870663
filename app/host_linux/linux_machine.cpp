#include "app/host_linux/linux_machine.h"

#include <cpuid.h>
#include <sched.h>
#include <sys/sysinfo.h>

LinuxMachine::LinuxMachine() : count_(static_cast<unsigned>(get_nprocs_conf())) {}

bool LinuxMachine::run_on(unsigned processor) {
  cpu_set_t* set = CPU_ALLOC(processor + 1);
  const std::size_t size = CPU_ALLOC_SIZE(processor + 1);
  CPU_ZERO_S(size, set);
  CPU_SET_S(processor, size, set);
  const bool pinned = sched_setaffinity(0, size, set) == 0;
  CPU_FREE(set);
  if (!pinned) return false;
  // The kernel moves the calling thread before the call returns; a few yields cover a scheduler that
  // has not yet done so.
  for (int tries = 0; tries < 1000; ++tries) {
    if (sched_getcpu() == static_cast<int>(processor)) return true;
    sched_yield();
  }
  return false;
}

REG32 LinuxMachine::cpuid(uint32_t leaf, uint32_t sub) {
  REG32 r;
  __cpuid_count(leaf, sub, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}
