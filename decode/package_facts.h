// What a package is, worked out once: its identity (codename, each kind's microarchitecture) and its
// kinds, for every reader that names or counts them (the report, the JSON, the lists, compare).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "capture/cpu_pkg.h"
#include "decode/package_kinds.h"

struct IDENTITY_ROW;

// One kind of the package with the microarchitecture of its cores; none where the table does not know it.
struct KIND_FACTS : PACKAGE_KIND {
  std::optional<std::string> microarchitecture;
};

struct PACKAGE_FACTS {
  const IDENTITY_ROW* identity = nullptr;  // the identity table's row, null where it has none
  std::optional<std::string> codename;     // none where the table does not know it
  std::vector<KIND_FACTS> kinds;           // as kinds_of gives them, in the same order
};

// The facts of `pkg`, from one look-up in the identity table.
PACKAGE_FACTS package_facts(const CPU_PKG& pkg);
