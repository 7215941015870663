// Two machines side by side: what differs between them, in the order a person asks it (which
// processor, how many of it, its caches, its features, its value fields, then the registers).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/cpu_sys.h"

// One property whose two values differ ("なし" where a machine has none).
struct COMPARED_VALUE {
  std::string what;  // the property, as the report's heading words it
  std::string a, b;
};

// The flags of one leaf and sub-leaf that only one machine states, by their short names.
struct FLAG_DIFFERENCE {
  uint32_t leaf, sub;
  std::vector<std::string> only_a, only_b;
};

// The value fields of one leaf and sub-leaf, as the report decodes them, where the machines differ.
struct VALUE_DIFFERENCE {
  uint32_t leaf, sub;
  std::vector<std::string> only_a, only_b;  // lines of one machine's decoding that the other lacks
};

// A bit the feature table names, set on one machine and clear on the other.
struct BIT_DIFFERENCE {
  unsigned bit;
  std::string name;  // the short name, else the table's description
  bool set_in_a;
};

// One register of a leaf and sub-leaf whose values differ; no value where a machine recorded none.
struct REGISTER_DIFFERENCE {
  uint32_t leaf, sub;
  unsigned reg;  // 0 EAX, 1 EBX, 2 ECX, 3 EDX
  std::optional<uint32_t> a, b;
  std::vector<BIT_DIFFERENCE> bits;
};

struct MACHINE_COMPARISON {
  std::vector<COMPARED_VALUE> identity, topology, caches;
  std::vector<FLAG_DIFFERENCE> flags;
  std::vector<VALUE_DIFFERENCE> values;
  std::vector<REGISTER_DIFFERENCE> registers;
  bool same() const {
    return identity.empty() && topology.empty() && caches.empty() && flags.empty() && values.empty() &&
           registers.empty();
  }
};

// Compares two captures: their first packages' identity, registers and caches, and the topology of
// the whole machines. Both must hold at least one package.
MACHINE_COMPARISON compare_machines(const CPU_SYS& a, const CPU_SYS& b);

// The readable report (UTF-8, lines ending in "\n"); `name_a` and `name_b` say where each came from.
std::string compare_text(const MACHINE_COMPARISON& comparison, const std::string& name_a, const std::string& name_b);
// The same as JSON (ASCII, as the capture's JSON is).
std::string compare_json(const MACHINE_COMPARISON& comparison, const std::string& name_a, const std::string& name_b);
