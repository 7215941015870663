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
#include "capture/recorded_machine.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> read_expect(const fs::path& path) {
  std::map<std::string, std::string> keys;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

std::vector<fs::path> recordings(const fs::path& dir) {
  std::vector<fs::path> found;
  if (!fs::is_directory(dir)) return found;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().extension() == ".raw") found.push_back(e.path());
  std::sort(found.begin(), found.end());
  return found;
}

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

// Machines where the APIC-id method cannot give the recorded core count, with the reason read from
// the registers.
// Machines where the APIC-id method cannot give the recorded core count. All are AMD or Hygon
// processors whose leaf 4 answers zeros (they describe cores in leaves 80000008h and 8000001Eh) and
// whose leaf 0Bh is absent or zero: the legacy method then sees K = 1 core and takes every logical id
// of a package for a thread of that one core. Packages and logical processors still agree.
const std::set<std::string> kMethodDoesNotApply = {
    "64amd64-4p2n4ca2co",
    "AMD-15h-Bulldozer-4xOpteron-6272",
    "AMD-15h-Piledriver-4xOpteron-6348",
    "AMD-17h-Zen-2xEpyc-7451",
    "AMD-19h-Zen3-2xEpyc-7763",
    "AMD-1Ah-Zen5StrixPoint-RyzenAI9HX370",
    "AMD-K10-Istanbul-8xOpteron-8439SE",
    "AMD-K10-MagnyCours-2xOpteron-6164HE",
    "AMD-K8-SantaRosa-2xOpteron-2218",
    "Hygon-Dhyana-32cores",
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
    const Counts ours = count(raw);
    if (kMethodDoesNotApply.count(raw.stem().string())) {
      EXPECT_EQ(ours.packages, stated.packages) << raw.stem();
      EXPECT_EQ(ours.logical, stated.logical) << raw.stem();
      EXPECT_EQ(ours.cores, ours.packages) << raw.stem() << ": one core per package, as the method sees it";
      continue;
    }
    EXPECT_EQ(ours, stated) << raw.stem();
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(FixtureCorpus, CountsAgreeWithTheRecordingsCopiedHere) { check_counts(fs::path(LEAFSCOPE_TESTDATA) / "fixtures/hwloc"); }

TEST(FixtureCorpus, CountsAgreeWithEveryHwlocRecording) { check_counts(fs::path(LEAFSCOPE_FIXTURES) / "hwloc"); }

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
