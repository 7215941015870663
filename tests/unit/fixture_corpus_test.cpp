// The recorded processors of the corpus: package, core and thread counts against what the recording
// project stated, and file tags that tell the machines apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/make_tag.h"
#include "file_stem.h"
#include "capture/cpu_sys.h"
#include "recording/recorded_machine.h"
#include "expect_file.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

struct Counts {
  uint32_t packages = 0, cores = 0, logical = 0;
  friend bool operator==(const Counts&, const Counts&) = default;
};

std::ostream& operator<<(std::ostream& os, const Counts& c) {
  return os << c.packages << " packages, " << c.cores << " cores, " << c.logical << " logical";
}

Counts count(const fs::path& raw) {
  RecordedMachine m = RecordedMachine::load(raw.string());
  CPU_SYS sys;
  capture_system(sys, m);
  Counts c{sys.pkgMax, 0, 0};
  for (const auto& p : sys.pkg) {
    c.cores += p->coreMax;
    c.logical += p->threadMax;
  }
  return c;
}

// Where libcpuid's core count and ours disagree, the registers decide: each entry says what they report
// ("path ours ≠ stated", then the reason).
constexpr const char* kSmtCountedAsCores =
    "leaf 0Bh sub-leaf 0 EBX = 2 threads per core and sub-leaf 1 EBX the logical processors of the "
    "package: libcpuid counts each thread as a core";
const std::map<std::string, std::string> kCountsDecidedByRegisters = {
    {"libcpuid/intel/x86-64/core/intel-xeon-cpu-e7450-quad.raw 6 cores ≠ 8 cores",
     "leaf 0Bh sub-leaf 0 EBX 1, sub-leaf 1 EBX 6: six cores of one thread, APIC ids 00h-05h, 08h-0Dh, ...; "
     "libcpuid takes leaf 4 EAX[31:26] + 1 = 8, the ids reserved for cores"},
    {"libcpuid/intel/x86-64/haswell/intel-core-i7-4500u-cpu.raw 2 cores ≠ 4 cores", kSmtCountedAsCores},
    {"libcpuid/intel/x86-64/haswell/intel-xeon-cpu-e3-1245-v3.raw 4 cores ≠ 8 cores", kSmtCountedAsCores},
    {"libcpuid/intel/x86-64/nehalem/intel-core-cpu-q-820.raw 4 cores ≠ 8 cores", kSmtCountedAsCores},
    {"libcpuid/intel/x86-64/nehalem/intel-core-i5-cpu-650.raw 2 cores ≠ 4 cores", kSmtCountedAsCores},
    {"libcpuid/intel/x86-64/nehalem/intel-core-i7-cpu-q-720.raw 4 cores ≠ 8 cores", kSmtCountedAsCores},
    {"libcpuid/intel/x86-64/nehalem/intel-core-i7-cpu-x-990.raw 6 cores ≠ 12 cores", kSmtCountedAsCores},
    {"libcpuid/intel/x86-64/nehalem/intel-xeon-cpu-x5667.raw 4 cores ≠ 16 cores",
     "two packages (APIC ids 00h-03h, 12h-15h and 20h-23h, 32h-35h), leaf 0Bh 2 threads per core: libcpuid counts "
     "every thread of the machine as a core"},
    {"libcpuid/intel/x86-64/sandy-bridge/intel-celeron-cpu-g1610.raw 2 cores ≠ 1 cores",
     "leaf 0Bh sub-leaf 0 EBX 1, sub-leaf 1 EBX 2, APIC ids 0 and 2: two cores of one thread"},
    {"libcpuid/intel/x86-64/sandy-bridge/intel-core-i7-2600-cpu.raw 4 cores ≠ 8 cores", kSmtCountedAsCores},
    {"libcpuid/intel/x86-64/sandy-bridge/intel-core-i7-3770k-cpu.raw 4 cores ≠ 8 cores", kSmtCountedAsCores},
    {"libcpuid/intel/x86-64/sandy-bridge/intel-core-i7-3960x-cpu.raw 6 cores ≠ 12 cores", kSmtCountedAsCores},
    {"libcpuid/intel/x86-64/sandy-bridge/intel-xeon-cpu-e3-1230-v2.raw 4 cores ≠ 1 cores", kSmtCountedAsCores},
    {"libcpuid/via/isaiah/via-nano-processor.raw 1 cores ≠ 2 cores",
     "leaf 1 EBX[23:16] = 2 logical ids per package and no leaf 4 or 0Bh, while the two processors' APIC "
     "ids are 0 and 2: by the legacy method each is a package of one core"},
};

void check_counts(const fs::path& dir) {
  const auto raws = recordings(dir);
  if (raws.empty()) GTEST_SKIP() << dir << " is not here";
  int checked = 0;
  for (const fs::path& raw : raws) {
    auto expect = read_expect(fs::path(raw).replace_extension(".expect"));
    if (!expect.count("packages") || !expect.count("cores") || !expect.count("logical")) continue;
    const Counts stated{static_cast<uint32_t>(std::stoul(expect["packages"])),
                        static_cast<uint32_t>(std::stoul(expect["cores"])),
                        static_cast<uint32_t>(std::stoul(expect["logical"]))};
    EXPECT_EQ(count(raw), stated) << raw.stem();
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(FixtureCorpus, CountsAgreeWithTheRecordingsCopiedHere) { check_counts(fs::path(LEAFSCOPE_TESTDATA) / "fixtures/hwloc"); }

TEST(FixtureCorpus, CountsAgreeWithEveryHwlocRecording) { check_counts(fs::path(LEAFSCOPE_FIXTURES) / "hwloc"); }

// libcpuid states the cores of the package it decoded (and, on machines of several packages, the
// logical processors of the whole machine). Where the recording holds at least that many processors,
// package 0 must have the stated cores; a recording of fewer processors cannot show them and is left out.
TEST(FixtureCorpus, CoresPerPackageAgreeWithEveryCompleteLibcpuidRecording) {
  const auto raws = recordings(fs::path(LEAFSCOPE_FIXTURES) / "libcpuid");
  if (raws.empty()) GTEST_SKIP() << LEAFSCOPE_FIXTURES << "/libcpuid is not here";
  int checked = 0;
  std::set<std::string> decided;
  for (const fs::path& raw : raws) {
    auto expect = read_expect(fs::path(raw).replace_extension(".expect"));
    if (!expect.count("cores_per_package") || !expect.count("logical_per_package") || !expect.count("cpus_in_dump")) continue;
    if (std::stoul(expect["cpus_in_dump"]) < std::stoul(expect["logical_per_package"])) continue;
    const std::string name = fs::relative(raw, LEAFSCOPE_FIXTURES).generic_string();
    RecordedMachine m = RecordedMachine::load(raw.string());
    CPU_SYS sys;
    capture_system(sys, m);
    ASSERT_FALSE(sys.packages().empty()) << name;
    const std::string ours = std::to_string(sys.pkg[0]->coreMax) + " cores";
    const std::string stated = expect["cores_per_package"] + " cores";
    if (ours != stated) {
      const std::string key = name + " " + ours + " ≠ " + stated;
      EXPECT_TRUE(kCountsDecidedByRegisters.count(key)) << key;
      decided.insert(key);
    }
    ++checked;
  }
  for (const auto& [key, reason] : kCountsDecidedByRegisters) EXPECT_TRUE(decided.count(key)) << "stale: " << key;
  EXPECT_GT(checked, 300);
}

TEST(FixtureCorpus, TagsAreSafeAndRarelyShared) {
  const auto raws = recordings(LEAFSCOPE_FIXTURES);
  if (raws.empty()) GTEST_SKIP() << LEAFSCOPE_FIXTURES << " is not here";
  std::map<std::string, std::set<std::string>> machines_of;  // tag -> signatures of different processors
  for (const fs::path& raw : raws) {
    RecordedMachine m = RecordedMachine::load(raw.string());
    CPU_SYS sys;
    capture_system(sys, m);
    const std::string tag = package_tag(*sys.pkg[0]);
    ASSERT_FALSE(tag.empty()) << raw;
    ASSERT_TRUE(safe_file_stem(tag)) << raw << " -> " << tag;
    const REG32 r = sys.pkg[0]->cpuid_tbl[sys.pkg[0]->cpuid_max > 1 ? 1 : 0];
    machines_of[tag].insert(sys.pkg[0]->brand() + "/" + std::to_string(r.eax));
  }
  std::size_t shared = 0;
  std::string examples;
  for (const auto& [tag, machines] : machines_of)
    if (machines.size() > 1) {
      ++shared;
      if (shared <= 12) examples += tag + " ";
    }
  // A tag names a brand: steppings of one brand share it by design; different brands rarely do.
  EXPECT_LT(shared * 20, machines_of.size()) << shared << " of " << machines_of.size() << " tags shared: " << examples;
}

// Every recording whose brand the tag rule covers, and whose rule tag a file name can hold, is named
// by exactly that tag; the rest by a safe name of their own.
TEST(FixtureCorpus, TagsAreTheRulesWhereverTheyAreSafe) {
  const auto raws = recordings(LEAFSCOPE_FIXTURES);
  if (raws.empty()) GTEST_SKIP() << LEAFSCOPE_FIXTURES << " is not here";
  int kept = 0;
  for (const fs::path& raw : raws) {
    RecordedMachine m = RecordedMachine::load(raw.string());
    CPU_SYS sys;
    capture_system(sys, m);
    const CPU_PKG& pkg = *sys.pkg[0];
    const std::string rule = classic_tag(std::string(pkg.name, sizeof pkg.name));
    const std::string tag = package_tag(pkg);
    EXPECT_TRUE(safe_file_stem(tag)) << raw.stem() << " -> " << tag;
    if (rule.empty() || !safe_file_stem(rule)) continue;
    EXPECT_EQ(tag, rule) << raw.stem();
    ++kept;
  }
  // Most of the corpus is Intel with classic brands (and some of it marks that a name keeps).
  EXPECT_GT(kept, 250);
}

}  // namespace
