// What the tests of the processor underneath share on Linux: the `cpuid -r` reading of this machine,
// and the calling thread's affinity kept across a test that moves it.
#pragma once

#include <sched.h>

#include <cstdio>
#include <memory>
#include <string>

#include "recording/recorded_machine.h"

namespace live_reference {

// What `command` prints on standard output.
inline std::string output_of(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

// The cpuid tool's raw dump of every processor, or empty when the tool is not installed.
inline std::string cpuid_tool_dump() { return output_of("cpuid -r 2>/dev/null"); }

// The dump as a machine whose processors carry the tool's "CPU n:" numbers.
inline RecordedMachine cpuid_tool_machine(const std::string& dump) { return RecordedMachine::parse(dump, "cpuid -r"); }

// The calling thread's affinity, put back at the end of the scope: a capture leaves the thread pinned
// to the last processor it read, and the tests after it (and the programs they start) would inherit
// that one processor.
class AffinityKept {
 public:
  AffinityKept() : set_(CPU_ALLOC(kProcessors)) {
    kept_ = set_ != nullptr && sched_getaffinity(0, CPU_ALLOC_SIZE(kProcessors), set_) == 0;
  }
  ~AffinityKept() {
    if (kept_) sched_setaffinity(0, CPU_ALLOC_SIZE(kProcessors), set_);
    CPU_FREE(set_);
  }
  AffinityKept(const AffinityKept&) = delete;
  AffinityKept& operator=(const AffinityKept&) = delete;

 private:
  static constexpr int kProcessors = 65536;  // larger than any kernel's processor mask
  cpu_set_t* set_;
  bool kept_ = false;
};

}  // namespace live_reference
