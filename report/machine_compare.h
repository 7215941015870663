// Two machines side by side: what differs between them, in the order a person asks it (which
// processor, how many of it, its caches, its features, its value fields, then the registers).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/cpu_sys.h"

// One property whose two values differ ("none" where a machine has none).
struct COMPARED_VALUE {
  std::string what;  // the property, as the report's heading words it, in the run's shown language
  std::string a, b;  // each value in the same words
  std::string key;             // the property for programs: stable English words
  std::string json_a, json_b;  // each value as JSON text (numbers as numbers, null where none)
};

// A package of one machine, or a kind of it (the kind's name; empty on a package of one kind).
struct PLACE_ON {
  unsigned package = 0;
  std::string kind;
  friend bool operator==(const PLACE_ON&, const PLACE_ON&) = default;
};
// Where on the machines a difference lies: the places compared with each other, in order (package 0's
// kinds, then package 1's, ...), on A and on B.
struct COMPARED_PLACE {
  PLACE_ON a, b;
  friend bool operator==(const COMPARED_PLACE&, const COMPARED_PLACE&) = default;
};

// The flags of one leaf and sub-leaf that only one machine states, by their short names.
struct FLAG_DIFFERENCE {
  uint32_t leaf, sub;
  std::vector<std::string> only_a, only_b;
  std::vector<COMPARED_PLACE> places;  // every package and kind where it differs so
};

// The value fields of one leaf and sub-leaf, as the report decodes them, where the machines differ.
// A machine that does not have the leaf has no lines for it (`absent`), never the zeros' decoding.
struct VALUE_DIFFERENCE {
  uint32_t leaf, sub;
  std::vector<std::string> only_a, only_b;  // lines of one machine's decoding that the other lacks
  bool a_absent = false, b_absent = false;
  std::vector<COMPARED_PLACE> places;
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
  std::vector<COMPARED_PLACE> places;
};

// What a move between the machines needs: whether every flag of the feature table set in A, on any
// package and kind, is set in B on every package and kind (B offers every feature of A), and the
// reverse.
enum class CompareVerdict { same, same_features, b_offers_a, a_offers_b, neither };

struct MACHINE_COMPARISON {
  std::vector<COMPARED_VALUE> identity, topology, caches;
  std::vector<FLAG_DIFFERENCE> flags;
  std::vector<VALUE_DIFFERENCE> values;
  std::vector<REGISTER_DIFFERENCE> registers;
  bool b_offers_a = true, a_offers_b = true;
  // How many places were paired (packages and kinds, in order, as far as both machines have them): a
  // difference found at fewer than all of them names its places.
  std::size_t places = 0;
  CompareVerdict verdict() const {
    if (same()) return CompareVerdict::same;
    if (b_offers_a && a_offers_b) return CompareVerdict::same_features;
    return b_offers_a ? CompareVerdict::b_offers_a : a_offers_b ? CompareVerdict::a_offers_b : CompareVerdict::neither;
  }
  bool same() const {
    return identity.empty() && topology.empty() && caches.empty() && flags.empty() && values.empty() &&
           registers.empty();
  }
};

// Compares two captures: their first packages' identity and caches, the topology of the whole
// machines, and the flags, value fields and registers of every package and kind, paired in order.
// Both must hold at least one package.
MACHINE_COMPARISON compare_machines(const CPU_SYS& a, const CPU_SYS& b);

// The verdict as the report's first line words it.
std::string verdict_text(CompareVerdict verdict);

// The readable report (UTF-8, lines ending in "\n"), its verdict the first line; `name_a` and
// `name_b` say where each came from. Brief: the verdict and the flag differences alone.
std::string compare_text(const MACHINE_COMPARISON& comparison, const std::string& name_a, const std::string& name_b,
                         bool brief = false);
// The same as JSON (ASCII, as the capture's JSON is).
std::string compare_json(const MACHINE_COMPARISON& comparison, const std::string& name_a, const std::string& name_b);
