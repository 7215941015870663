// The whole-system capture: the processor scan, then every package's leaves on its first processor.
#include <algorithm>

#include "capture/cached_machine.h"
#include "capture/core_kinds.h"
#include "capture/cpu_sys.h"

void capture_system(CPU_SYS& sys, Machine& underneath) {
  CachedMachine machine(underneath);
  // Every processor is asked what the scan asks it, each by a thread of its own; the first package is
  // mostly captured on the first processor, whose leaves are read there meanwhile, so that its capture
  // finds them kept.
  machine.ahead(ask_scan_questions, [](Machine& first) { CPU_PKG().read_leaves(first); });
  sys.cpu_scan(machine);
  const SCANNED_IDS ids{sys.apicvec, sys.x2apicvec};
  // A package whose first processor cannot be reached now (or held while its leaves are read) loses
  // that processor, which is reported, and is captured on the next of its own: a package's rows are
  // always those of the first processor it lists, and a processor allowed throughout is always read.
  std::vector<std::unique_ptr<CPU_PKG>> built = std::move(sys.pkg), captured;
  for (std::unique_ptr<CPU_PKG>& slot : built) {
    std::unique_ptr<CPU_PKG> pkg = std::move(slot);
    while (pkg != nullptr && !pkg->cpuid_capture(machine, ids)) {
      const auto lost = static_cast<unsigned>(pkg->threadvec[0]);
      sys.unreachable.push_back(lost);
      std::erase_if(sys.keyvec, [lost](const CPU_KEY& key) { return key.cpu == lost; });
      pkg = sys.package_record(sys.pkgidvec[lost]);
    }
    if (pkg == nullptr) continue;
    capture_kinds(sys, *pkg, machine, ids);
    captured.push_back(std::move(pkg));
  }
  sys.xcr0 = underneath.xcr0();
  sys.os_xstate = underneath.os_xstate();
  for (std::unique_ptr<CPU_PKG>& pkg : captured) {
    pkg->xcr0 = sys.xcr0;
    pkg->os_xstate = sys.os_xstate;
    if (pkg->threadvec != nullptr && pkg->threadMax > 0) pkg->microcode = underneath.microcode(static_cast<unsigned>(pkg->threadvec[0]));
  }
  sys.pkg = std::move(captured);
  sys.pkgMax = static_cast<uint32_t>(sys.pkg.size());
}
