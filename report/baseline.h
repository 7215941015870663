// The baseline of a fleet: the one processor that every recorded machine satisfies, folded from
// their CPUID answers one processor at a time, so that no recording has to stay in memory.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "capture/cpu_pkg.h"

struct CPU_SYS;

// A fleet that has no baseline: inputs of two vendors, or a state component whose size or place in
// the XSAVE area differs between inputs. what() names both inputs.
struct BaselineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the inputs folded so far have in common. Each input is numbered (its place among the inputs,
// which decides the "first" input whatever order threads fold them in); folds made apart, one per
// thread, are merged into one.
class BaselineFold {
 public:
  // Starts input `number`, called `name` in refusals; its processors follow through add_processor.
  // Inputs sort by number, then by name: the first of them gives the vendor and the signature.
  void begin_input(uint64_t number, const std::string& name);
  // One processor of the current input: its rows sorted by (leaf, sub-leaf), each once. Throws
  // BaselineError when its vendor is not that of the first input.
  void add_processor(std::span<const LEAF_ROW> rows);
  // Every processor of a captured machine as its replay answers: each package's record and each of its
  // kinds' records, the rows that every processor of that package or kind answers. Processors missing
  // from the recording (gaps in its numbers) are not there to fold.
  void add_system(const CPU_SYS& sys);
  // Takes in a fold of other inputs; throws BaselineError as add_processor does.
  void merge(const BaselineFold& other);

  uint64_t inputs() const { return inputs_; }
  // The input whose features are closest to the baseline's (the fewest bits of the feature table set:
  // every input holds the baseline's), whose signature the baseline takes; empty before any processor.
  const std::string& closest_input() const { return closest_.name; }

  // The baseline's one processor, sorted by (leaf, sub-leaf): feature bits set on every input, the
  // smallest highest leaves and address sizes, the first input's vendor, the closest input's signature,
  // the brand
  // "Leafscope baseline of N machines", no cache, TLB or topology leaves, and the XSAVE sizes of the
  // state it keeps. Throws BaselineError when a state component it keeps differs between inputs.
  // A state component the baseline keeps but whose sub-leaf of 0Dh some input did not record. Its size
  // and place are those of the inputs that did; when none did, the baseline leaves the component out.
  struct Unrecorded {
    uint32_t component;
    std::string input;  // the first input lacking its row
    bool left_out;
  };
  std::vector<LEAF_ROW> result() const;
  std::vector<Unrecorded> unrecorded() const;

 private:
  struct Both {
    REG32 all{}, any{};  // the AND and the OR over every processor folded
  };
  // One XSAVE state component as the first input stating it gave it, and the first that differs.
  struct Component {
    bool seen = false;
    uint32_t size = 0, offset = 0;
    std::string name;
    std::string conflict;  // the refusal, empty while every input agrees
    std::string missing;   // the first input that states the component without its row
    uint64_t missing_number = UINT64_MAX;
  };
  struct First {
    uint64_t number = UINT64_MAX;
    std::string name;
    REG32 leaf0{}, leaf1{}, ext1{};
    uint32_t features = UINT32_MAX;  // the feature table's bits its first processor sets
    bool started = false;
    bool before(const First& other) const;  // by number, then by name
    bool closer(const First& other) const;  // by features, then as before
  };

  void fold_rows(std::span<const LEAF_ROW> rows);
  void check_vendor(const First& a, const First& b) const;
  void note_component(uint32_t index, uint32_t size, uint32_t offset, const std::string& name);
  void note_missing(uint32_t index, uint64_t number, const std::string& name);
  uint32_t kept_states() const;  // the user and supervisor components the result keeps

  std::map<std::pair<uint32_t, uint32_t>, Both> rows_;
  std::vector<uint32_t> smallest_;  // one per row of the table of smallest fields
  std::array<Component, 32> components_{};
  First first_, closest_, current_;
  uint64_t inputs_ = 0;
  bool any_processor_ = false;
};

// The brand the baseline of `count` machines reads.
std::string baseline_brand(uint64_t count);

// The vendor of leaf 0 as refusals and comparisons show it: printable ASCII, any other byte as "?".
std::string vendor_text(const REG32& leaf0);
