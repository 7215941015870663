// Core kinds: how the scan tells kinds apart and names them, what a package of several kinds holds
// and answers, and every hybrid recording's kinds against what its recording project stated.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "capture/cache_table.h"
#include "capture/core_kinds.h"
#include "capture/cpu_sys.h"
#include "recording/recorded_machine.h"
#include "report/summary_line.h"
#include "ui/summary_list.h"
#include "ui/topology_layout.h"
#include "expect_file.h"
#include "decode/package_kinds.h"

namespace fs = std::filesystem;

namespace {

using Rows = RecordedMachine::Rows;

// ---- Telling kinds apart ------------------------------------------------------------------------

// Leaf 4 row of a data cache of `level` (EAX[7:5]) and `kb` KiB in 64-byte lines, 8 ways, shared by
// up to `sharing` threads.
REG32 cache_row(uint32_t level, uint32_t kb, uint32_t sharing = 1) {
  return {(sharing - 1) << 14 | level << 5 | 1, 7u << 22 | 63, kb * 2 - 1, 0};
}

SCANNED_KIND scanned(KIND_CLASS cls, uint32_t number, std::vector<uint32_t> levels) {
  SCANNED_KIND k{true, cls, number, {}};
  for (const uint32_t l : levels) k.caches.push_back(cache_row(l, 32 << l));
  return k;
}

struct ClassifyCase {
  const char* what;
  std::vector<SCANNED_KIND> processors;
  std::vector<std::string> expected;  // "name/label" of each processor's kind; empty: one kind
};

TEST(CoreKinds, ClassifiesNamesAndOrdersKinds) {
  const SCANNED_KIND p = scanned(KIND_CLASS::performance, 0x40, {1, 2, 3});
  const SCANNED_KIND e = scanned(KIND_CLASS::efficiency, 0x20, {1, 2, 3});
  const SCANNED_KIND lp = scanned(KIND_CLASS::efficiency, 0x20, {1, 2});
  const SCANNED_KIND e_other_l2 = scanned(KIND_CLASS::efficiency, 0x20, {1, 3});
  const SCANNED_KIND odd = scanned(KIND_CLASS::other, 0x30, {1, 2, 3});
  const std::vector<ClassifyCase> cases = {
      {"every processor alike: one kind, nothing recorded", {p, p, p}, {}},
      {"an efficiency core first still sorts after the performance kind", {e, p, p},
       {"efficiency/E", "performance/P", "performance/P"}},
      {"efficiency cores without the L3 that the others have are the low-power kind", {e, lp, p},
       {"efficiency/E", "lp_efficiency/LP", "performance/P"}},
      {"the only efficiency cores, without an L3, are low-power too", {p, lp}, {"performance/P", "lp_efficiency/LP"}},
      {"a kind number that is neither is named by its number", {odd, p}, {"kind_30/K30", "performance/P"}},
      {"one number in two cache shapes, both with an L3: a second kind of that number", {e, e_other_l2, p},
       {"efficiency/E", "efficiency_2/E2", "performance/P"}},
      {"an unreached processor does not make a kind", {p, SCANNED_KIND{}, p}, {}},
  };
  for (const ClassifyCase& c : cases) {
    std::vector<CORE_KIND> kinds;
    std::vector<uint32_t> kindvec;
    classify_kinds(c.processors, kinds, kindvec);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kindvec.size(); ++i)
      if (c.processors[i].known) names.push_back(kind_name(kinds[kindvec[i]]) + "/" + kind_label(kinds[kindvec[i]]));
    EXPECT_EQ(names, c.expected) << c.what;
    for (std::size_t k = 1; k < kinds.size(); ++k) EXPECT_LE(kinds[k - 1].cls, kinds[k].cls) << c.what;
  }
}

// ---- A package of two kinds ---------------------------------------------------------------------

// A processor of the hybrid machine below: leaf 0Bh with one SMT bit and core ids above it, leaf 7
// EDX bit 15 (hybrid) when `hybrid`, its kind in leaf 1Ah and its own L1 data cache in leaf 4.
Rows hybrid_processor(uint32_t x2apic, uint32_t kind, uint32_t l1_kb, uint32_t sharing, bool hybrid) {
  return {{{0, 0}, {0x1A, 0x756e6547, 0x6c65746e, 0x49656e69}},
          {{1, 0}, {0x000906A3, x2apic << 24, 0, 0}},
          {{4, 0}, cache_row(1, l1_kb, sharing)},
          {{7, 0}, {0, 0, 0, hybrid ? 1u << 15 : 0}},
          {{0x0B, 0}, {1, 2, 0x100, x2apic}},
          {{0x0B, 1}, {4, 3, 0x201, x2apic}},
          {{0x1A, 0}, {kind << 24, 0, 0, 0}}};
}

// Processor 0 is the efficiency core (x2APIC id 2); processors 1 and 2 are the two threads of the
// performance core (ids 0 and 1), so the package's first processor in package order is processor 1.
RecordedMachine hybrid_machine(bool hybrid) {
  return RecordedMachine({hybrid_processor(2, 0x20, 32, 1, hybrid), hybrid_processor(0, 0x40, 48, 2, hybrid),
                          hybrid_processor(1, 0x40, 48, 2, hybrid)});
}

TEST(CoreKinds, EachKindIsCapturedOverItsOwnThreadsAndAnswersForThem) {
  RecordedMachine machine = hybrid_machine(true);
  CPU_SYS sys;
  capture_system(sys, machine);
  ASSERT_EQ(sys.pkgMax, 1u);
  const CPU_PKG& pkg = *sys.pkg[0];
  ASSERT_EQ(pkg.kinds.size(), 2u);
  EXPECT_EQ(kind_counts(pkg, true), "1P+1E");
  EXPECT_EQ(kind_counts(pkg, false), "2P+1E");
  // The topology drawing marks each thread's core with its kind.
  EXPECT_EQ(core_kind_labels(sys), (std::vector<std::vector<std::string>>{{"P", "P", "E"}}));

  const std::vector<PACKAGE_KIND> kinds = kinds_of(pkg);
  ASSERT_EQ(kinds.size(), 2u);
  EXPECT_EQ(kinds[0].name, "performance");
  EXPECT_EQ(kinds[0].processors, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(kinds[0].threads, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(kinds[1].name, "efficiency");
  EXPECT_EQ(kinds[1].processors, (std::vector<uint32_t>{0}));
  EXPECT_EQ(kinds[1].threads, (std::vector<uint32_t>{2}));
  // Each kind's cache table counts only its own threads: one 48 KiB L1 for the two performance
  // threads, one 32 KiB L1 for the efficiency core.
  ASSERT_EQ(kinds[0].capture->cacheMax, 1u);
  EXPECT_EQ(kinds[0].capture->cache[0].size, 48u);
  EXPECT_EQ(kinds[0].capture->cache[0].shareCount, 2u);
  ASSERT_EQ(kinds[1].capture->cacheMax, 1u);
  EXPECT_EQ(kinds[1].capture->cache[0].size, 32u);
  EXPECT_EQ(kinds[1].capture->threadMax, 1u);

  // Every thread answers its kind's leaves, with its own ids.
  for (uint32_t t = 0; t < pkg.threadMax; ++t) {
    const auto cpu = static_cast<unsigned>(pkg.threadvec[t]);
    machine.run_on(cpu);
    REG32 r;
    for (const uint32_t leaf : {1u, 0x1Au}) {
      pkg.cpuid_get(t, r, leaf);
      EXPECT_EQ(r, machine.cpuid(leaf, 0)) << "thread " << t << " leaf " << leaf;
    }
    for (const uint32_t leaf : {4u, 0x0Bu}) {
      pkg.cpuidex_get(t, r, leaf, 0);
      EXPECT_EQ(r, machine.cpuid(leaf, 0)) << "thread " << t << " leaf " << leaf;
    }
  }
}

// Records which leaves the scan asks for.
class CountingMachine : public Machine {
 public:
  explicit CountingMachine(RecordedMachine m) : m_(std::move(m)) {}
  unsigned processor_count() const override { return m_.processor_count(); }
  bool run_on(unsigned p) override { return m_.run_on(p); }
  REG32 cpuid(uint32_t leaf, uint32_t sub) override {
    ++asked[leaf];
    return m_.cpuid(leaf, sub);
  }
  std::map<uint32_t, int> asked;

 private:
  RecordedMachine m_;
};

TEST(CoreKinds, AMachineOfOneKindReadsNoKindAndHoldsNoExtraCapture) {
  CountingMachine machine(hybrid_machine(false));
  CPU_SYS sys;
  sys.cpu_scan(machine);
  EXPECT_EQ(machine.asked[7], 1) << "leaf 7 once, on the first processor";
  EXPECT_EQ(machine.asked.count(0x1A), 0u);
  EXPECT_EQ(machine.asked.count(4), 0u);
  EXPECT_TRUE(sys.kinds.empty());

  RecordedMachine plain = hybrid_machine(false);
  CPU_SYS captured;
  capture_system(captured, plain);
  EXPECT_TRUE(captured.pkg[0]->kinds.empty());
  EXPECT_EQ(kinds_of(*captured.pkg[0]).size(), 1u);
  EXPECT_EQ(kind_counts(*captured.pkg[0], true), "");
  EXPECT_EQ(core_kind_labels(captured), (std::vector<std::vector<std::string>>{{"", "", ""}}));
}

// The summary file's line and the summary list show every kind: counts by kind, each kind's cache,
// and the one L3 that both kinds share only once. Raptor Lake i7-1370P, recorded by hwloc (copied).
TEST(CoreKinds, TheSummariesShowEveryKind) {
  RecordedMachine machine =
      RecordedMachine::load(std::string(LEAFSCOPE_TESTDATA) + "/fixtures/hwloc/Intel-RaptorLake-Corei7-1370P.raw");
  CPU_SYS sys;
  capture_system(sys, machine);
  const std::string line = print_summary(*sys.pkg[0]);
  EXPECT_EQ(line.substr(0, line.find(",6,")),
            "13th Gen Intel(R) Core(TM) i7-1370P,6P+8E,12P+8E,32kByte*6個 8way + 64kByte*8個 8way,"
            "48kByte*6個 12way + 32kByte*8個 8way,1280kByte*6個 10way + 2048kByte*2個 16way,24576kByte*1個 12way");
  const std::vector<std::string> cells = summary_list(sys).cells[0];
  EXPECT_EQ(std::vector<std::string>(cells.begin() + 1, cells.begin() + 7),
            (std::vector<std::string>{"6P+8E", "12P+8E",
                                      "32kByte * 6個 8way ラインサイズ64Byte + 64kByte * 8個 8way ラインサイズ64Byte",
                                      "48kByte * 6個 12way ラインサイズ64Byte + 32kByte * 8個 8way ラインサイズ64Byte",
                                      "1280kByte * 6個 10way ラインサイズ64Byte + 2048kByte * 2個 16way ラインサイズ64Byte",
                                      "24576kByte * 1個 12way ラインサイズ64Byte"}));
}

// A machine whose processor 0 goes away after the scan has visited it once.
class VanishingMachine : public Machine {
 public:
  explicit VanishingMachine(RecordedMachine m) : m_(std::move(m)) {}
  unsigned processor_count() const override { return m_.processor_count(); }
  bool run_on(unsigned p) override { return (p != 0 || visits_of_0_++ == 0) && m_.run_on(p); }
  REG32 cpuid(uint32_t leaf, uint32_t sub) override { return m_.cpuid(leaf, sub); }

 private:
  RecordedMachine m_;
  int visits_of_0_ = 0;
};

TEST(CoreKinds, AKindWhoseFirstProcessorCannotBeReachedIsNotReadElsewhere) {
  VanishingMachine machine(hybrid_machine(true));
  CPU_SYS sys;
  capture_system(sys, machine);
  ASSERT_EQ(sys.pkgMax, 1u);
  EXPECT_TRUE(sys.pkg[0]->kinds.empty());
  EXPECT_EQ(sys.unreachable, (std::vector<unsigned>{0}));
}

// ---- Every hybrid recording ---------------------------------------------------------------------

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
  return parts;
}

// libcpuid spells the low-power kind out in full.
std::string our_name(const std::string& stated) {
  return stated == "low_power_efficiency" ? "lp_efficiency" : stated;
}

const CACHE_INFO* first_row(const CPU_PKG& pkg, uint32_t level, uint32_t type) {
  for (uint32_t i = 0; i < pkg.cacheMax; ++i)
    if (pkg.cache[i].level == level && pkg.cache[i].type == type) return &pkg.cache[i];
  return nullptr;
}

// A cache as "kb/ways/line xinstances", or "none".
std::string describe(const CPU_PKG& kind, const CACHE_INFO* row, bool instances) {
  if (row == nullptr) return "none";
  std::string text = std::to_string(row->size) + "/" + std::to_string(row->way) + "/" + std::to_string(row->line);
  if (instances) text += " x" + std::to_string(cache_instances(kind, *row));
  return text;
}

std::string stated(const std::map<std::string, std::string>& keys, const std::string& base, bool instances) {
  if (!keys.count(base + "_kb")) return keys.count(base + "_instances") && keys.at(base + "_instances") == "0" ? "none" : "";
  std::string text = keys.at(base + "_kb") + "/" + keys.at(base + "_ways") + "/" + keys.at(base + "_line");
  if (instances && keys.count(base + "_instances")) text += " x" + keys.at(base + "_instances");
  return text;
}

// Every disagreement of one hybrid machine with its .expect, one line each: "kind.cache ours ≠ theirs",
// "kind cores ours ≠ theirs", or a kind that one side has and the other has not.
std::vector<std::string> kind_disagreements(const fs::path& raw, int& compared) {
  const auto keys = read_expect(fs::path(raw).replace_extension(".expect"));
  RecordedMachine machine = RecordedMachine::load(raw.string());
  CPU_SYS sys;
  capture_system(sys, machine);
  std::map<std::string, PACKAGE_KIND> ours;
  for (PACKAGE_KIND& k : kinds_of(*sys.pkg[0])) ours[k.name] = std::move(k);

  struct Cache { const char* key; uint32_t level, type; };
  const Cache caches[] = {{"l1d", 1, 1}, {"l1i", 1, 2}, {"l2", 2, 3}, {"l3", 3, 3}};
  std::vector<std::string> out;
  std::set<std::string> named, shared_seen;
  for (const std::string& kind : split(keys.count("kinds") ? keys.at("kinds") : "", ',')) {
    const std::string name = our_name(kind);
    named.insert(name);
    if (!ours.count(name)) {
      out.push_back(name + " missing");
      continue;
    }
    const PACKAGE_KIND& k = ours.at(name);
    for (const auto& [key, mine] : {std::pair<std::string, uint32_t>{"cores_per_package", k.cores},
                                    {"logical_per_package", static_cast<uint32_t>(k.threads.size())}}) {
      if (!keys.count(kind + "." + key)) continue;
      ++compared;
      if (keys.at(kind + "." + key) != std::to_string(mine))
        out.push_back(name + " " + key + " " + std::to_string(mine) + " ≠ " + keys.at(kind + "." + key));
    }
    for (const Cache& c : caches) {
      const std::string theirs = stated(keys, kind + "." + c.key, true);
      if (theirs.empty()) continue;
      ++compared;
      const std::string mine = describe(*k.capture, first_row(*k.capture, c.level, c.type), true);
      if (mine != theirs) out.push_back(name + "." + c.key + " " + mine + " ≠ " + theirs);
    }
  }
  // A cache that several kinds share (hwloc's "shared.") is stated once, without a count per kind and
  // without saying which kinds: each of our kinds that has it must show it, and some kind must.
  for (const Cache& c : caches) {
    const std::string shared = stated(keys, std::string("shared.") + c.key, false);
    if (shared.empty()) continue;
    for (const auto& [name, k] : ours) {
      const CACHE_INFO* row = first_row(*k.capture, c.level, c.type);
      if (row == nullptr) continue;
      ++compared;
      shared_seen.insert(c.key);
      const std::string mine = describe(*k.capture, row, false);
      if (mine != shared) out.push_back(name + "." + c.key + " " + mine + " ≠ shared " + shared);
    }
    if (!shared_seen.count(c.key)) out.push_back(std::string("shared.") + c.key + " in no kind");
  }
  for (const auto& [name, k] : ours)
    if (keys.count("kinds") && !named.count(name)) out.push_back(name.empty() ? "one kind" : name + " not stated");
  // hwloc's count of a level in the whole machine, where it gives no kinds: each physical cache once,
  // a cache that kinds share included.
  for (const Cache& c : caches) {
    if (keys.count("kinds") || !keys.count(std::string(c.key) + "_instances")) continue;
    uint32_t instances = 0;
    for (const auto& pkg : sys.pkg)
      for (const KIND_CACHE& k : kind_caches(*pkg, static_cast<uint8_t>(c.level), static_cast<uint8_t>(c.type),
                                             static_cast<uint8_t>(c.type)))
        instances += cache_instances(*k.capture, *k.row);
    ++compared;
    if (std::to_string(instances) != keys.at(std::string(c.key) + "_instances"))
      out.push_back(std::string(c.key) + " x" + std::to_string(instances) + " ≠ x" + keys.at(std::string(c.key) + "_instances"));
  }
  return out;
}

// Recordings that their project calls hybrid, and those in which the capture finds several kinds.
std::vector<fs::path> hybrid_recordings(const fs::path& dir) {
  std::vector<fs::path> found;
  if (!fs::is_directory(dir)) return found;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.path().extension() != ".raw") continue;
    const auto keys = read_expect(fs::path(e.path()).replace_extension(".expect"));
    bool kinds = keys.count("hybrid") && keys.at("hybrid") == "1";
    if (!kinds) {
      RecordedMachine machine = RecordedMachine::load(e.path().string());
      CPU_SYS sys;
      sys.cpu_scan(machine);
      kinds = !sys.kinds.empty();
    }
    if (kinds) found.push_back(e.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Where our kinds and the recording project disagree, the registers decide; each entry says why
// (machine file name, then the disagreement). None is left: hwloc's hand-edited
// Intel-CPUID.1A-1p2co2t raises only processor 0's highest leaf to 1Ah, and the scan decides whether
// a machine mixes kinds on processor 0, the first it reaches.
const std::map<std::string, std::string> kKindAllowed = {};


int check_hybrids(const fs::path& dir) {
  int compared = 0;
  std::set<std::string> found;
  const auto raws = hybrid_recordings(dir);
  for (const fs::path& raw : raws) {
    for (const std::string& d : kind_disagreements(raw, compared)) {
      const std::string key = raw.filename().string() + " " + d;
      found.insert(key);
      EXPECT_TRUE(kKindAllowed.count(key)) << key;
    }
  }
  for (const auto& [key, reason] : kKindAllowed) {
    const std::string file = key.substr(0, key.find(' '));
    const bool walked = std::any_of(raws.begin(), raws.end(), [&](const fs::path& p) { return p.filename() == file; });
    if (walked) {
      EXPECT_TRUE(found.count(key)) << "stale allowance: " << key;
    }
  }
  return compared;
}

// A cache that cores of several kinds share is one instance for all of them: each kind counts every
// thread of the package in it (8P+16E: 16 + 16), while Strix Point's kinds each have an L3 of their own.
// Copied from the fixtures: libcpuid (BSD-2-Clause), hwloc (BSD-3-Clause).
TEST(CoreKindsOnRealMachines, AnL3OfSeveralKindsCountsTheSharersOfEveryKind) {
  struct Case {
    const char* recording;
    const char* sharers;  // each kind's L3 as "kind:sharers/instances", in kind order
  };
  const Case cases[] = {
      {"libcpuid/intel/x86-64/raptor-cove/13th-gen-intel-core-i9-13900k.raw", "performance:32/1 efficiency:32/1"},
      {"libcpuid/intel/x86-64/redwood-cove/intel-core-ultra-7-155h.raw", "performance:20/1 efficiency:20/1"},
      {"hwloc/Intel-RaptorLake-Corei7-1370P.raw", "performance:20/1 efficiency:20/1"},
      {"hwloc/Intel-ArrowLake-CoreUltra5-225U.raw", "performance:12/1 efficiency:12/1"},  // 2P of 2 threads, 8E
      {"hwloc/5intel64-hybrid-lakefield.raw", "performance:5/1 efficiency:5/1"},
      {"libcpuid/amd/zen5/amd-ryzen-ai-7-pro-350-with-radeon-860m.raw", "performance:16/1 efficiency:16/1"},
      {"hwloc/AMD-1Ah-Zen5StrixPoint-RyzenAI9HX370.raw", "performance:8/1 efficiency:16/1"},
  };
  for (const Case& c : cases) {
    RecordedMachine machine = RecordedMachine::load((fs::path(LEAFSCOPE_TESTDATA) / "fixtures" / c.recording).string());
    CPU_SYS sys;
    capture_system(sys, machine);
    std::string seen;
    for (const PACKAGE_KIND& k : kinds_of(*sys.pkg[0])) {
      const CACHE_INFO* l3 = first_row(*k.capture, 3, kUnifiedCache);
      if (l3 == nullptr) continue;
      if (!seen.empty()) seen += " ";
      seen += k.name + ":" + std::to_string(l3->shareCount) + "/" + std::to_string(cache_instances(*k.capture, *l3));
    }
    EXPECT_EQ(seen, c.sharers) << c.recording;
  }
}

TEST(CoreKindsOnRealMachines, CopiedHybridRecordingsMatchTheirExpectations) {
  EXPECT_GT(check_hybrids(fs::path(LEAFSCOPE_TESTDATA) / "fixtures"), 0);
}

TEST(CoreKindsOnRealMachines, EveryHybridRecordingMatchesItsExpectation) {
  if (hybrid_recordings(LEAFSCOPE_FIXTURES).empty()) GTEST_SKIP() << "no fixtures at " << LEAFSCOPE_FIXTURES;
  // Thirty-odd machines of two or three kinds, each with four caches and often its counts.
  EXPECT_GT(check_hybrids(LEAFSCOPE_FIXTURES), 300);
}

}  // namespace
