// Two machines compared, and the baseline of many: against the recordings' own registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/fleet_run.h"
#include "decode/feature_table.h"
#include "decode/identity_table.h"
#include "recording/recorded_machine.h"
#include "report/baseline.h"
#include "report/json_output.h"
#include "report/machine_compare.h"
#include "tests/unit/test_files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = LEAFSCOPE_FIXTURES;
const fs::path kTestData = LEAFSCOPE_TESTDATA;
using Key = std::pair<uint32_t, uint32_t>;

CPU_SYS captured(const fs::path& path) {
  RecordedMachine machine = RecordedMachine::load(path.string());
  CPU_SYS sys;
  capture_system(sys, machine);
  return sys;
}

// As a run folds an input: through the capture a replay of it makes.
void fold(BaselineFold& into, uint64_t number, const std::string& name, const RecordedMachine& machine) {
  RecordedMachine replayed = machine;
  fold_recording(into, number, name, replayed);
}

uint32_t reg_of(const REG32& r, unsigned reg) { return reg == 0 ? r.eax : reg == 1 ? r.ebx : reg == 2 ? r.ecx : r.edx; }

// A register that differs, as the two recordings' rows give it.
struct Differs {
  uint32_t leaf, sub;
  unsigned reg;
  uint32_t a, b;
};

struct ComparedPair {
  const char* name;
  fs::path a, b;
  std::vector<COMPARED_VALUE> identity;
  std::vector<FLAG_DIFFERENCE> flags;   // those expected among the flag differences
  std::vector<Differs> registers;       // those expected among the register differences
  bool every_register = false;          // the registers above are all that differ
};

}  // namespace

TEST(Compare, DiffersExactlyWhereTheRegistersDo) {
  const fs::path skylake = kFixtures / "libcpuid/intel/x86-64/skylake";
  const ComparedPair cases[] = {
      // Two generations of one family: Skylake-S 6700K and Kaby Lake 7700K. Leaf 7 EDX of the older
      // recording holds the microcode's mitigation bits (9c002400h), the newer one's none.
      {"skylake_and_kaby_lake",
       skylake / "intel-core-i7-6700k-cpu.raw",
       skylake / "intel-core-i7-7700k-cpu.raw",
       {{"名称", "Intel(R) Core(TM) i7-6700K CPU @ 4.00GHz", "Intel(R) Core(TM) i7-7700K CPU @ 4.20GHz"},
        {"ファミリー/モデル/ステッピング", "6h/5Eh/3h", "6h/9Eh/9h"},
        {"コードネーム", "Skylake-S", "Kaby Lake"}},
       {{6, 0, {}, {"epb"}},
        {7, 0, {"md_clear", "tsx_force_abort", "spec_ctrl", "intel_stibp", "flush_l1d", "spec_ctrl_ssbd"}, {}}},
       {{1, 0, 0, 0x000506e3, 0x000906e9},
        {6, 0, 2, 0x00000001, 0x00000009},
        {7, 0, 3, 0x9c002400, 0x00000000},
        {0xD, 1, 1, 0x00000440, 0x000003c0},
        {0xD, 8, 0, 0x00000080, 0},
        {0xD, 8, 2, 0x00000001, 0},
        {0x15, 0, 1, 0x0000014e, 0x0000015e},
        {0x16, 0, 0, 0x00000fa0, 0x00001068},
        {0x16, 0, 1, 0x00001068, 0x00001194},
        {0x80000003u, 0, 1, 0x3037362d, 0x3037372d},
        {0x80000004u, 0, 0, 0x302e3420, 0x322e3420}},
       true},
      // A virtual machine (KVM on an EPYC of the Milan generation, leaf 1 ECX fffa3203h) against a
      // physical EPYC 7763 of the same signature (7eda320bh): the hypervisor bit and x2APIC and the
      // TSC deadline timer that KVM offers, MONITOR and VME that it hides.
      {"kvm_guest_and_its_host_generation",
       kTestData / "fixtures/this-machine/AMD-EPYC-KVM-15cpu.raw",
       kFixtures / "hwloc/AMD-19h-Zen3-2xEpyc-7763.raw",
       {{"名称", "AMD EPYC", "AMD EPYC 7763 64-Core Processor"}, {"ハイパーバイザー", "KVMKVMKVM", "なし"}},
       {{1, 0, {"x2apic", "tsc_deadline_timer", "hypervisor"}, {"vme", "monitor"}}},
       {{1, 0, 1, 0x00100800, 0x00400800},
        {1, 0, 2, 0xfffa3203, 0x7eda320b},
        {1, 0, 3, 0x178bfbfd, 0x178bfbff},
        {0x80000008u, 0, 0, 0x00303030, 0x00003030}},
       false},
  };
  for (const ComparedPair& c : cases) {
    SCOPED_TRACE(c.name);
    if (!fs::exists(c.a) || !fs::exists(c.b)) GTEST_SKIP() << "no fixtures at " << kFixtures;
    const CPU_SYS a = captured(c.a), b = captured(c.b);
    const MACHINE_COMPARISON got = compare_machines(a, b);
    EXPECT_FALSE(got.same());

    ASSERT_EQ(got.identity.size(), c.identity.size());
    for (std::size_t i = 0; i < c.identity.size(); ++i) {
      EXPECT_EQ(got.identity[i].what, c.identity[i].what);
      EXPECT_EQ(got.identity[i].a, c.identity[i].a);
      EXPECT_EQ(got.identity[i].b, c.identity[i].b);
    }
    for (const FLAG_DIFFERENCE& want : c.flags) {
      const auto at = std::find_if(got.flags.begin(), got.flags.end(), [&](const FLAG_DIFFERENCE& f) {
        return f.leaf == want.leaf && f.sub == want.sub;
      });
      ASSERT_NE(at, got.flags.end()) << std::hex << want.leaf;
      auto sorted = [](std::vector<std::string> v) { return std::sort(v.begin(), v.end()), v; };
      EXPECT_EQ(sorted(at->only_a), sorted(want.only_a)) << std::hex << want.leaf;
      EXPECT_EQ(sorted(at->only_b), sorted(want.only_b)) << std::hex << want.leaf;
    }
    if (c.every_register) {
      EXPECT_EQ(got.registers.size(), c.registers.size());
    }
    for (const Differs& want : c.registers) {
      const auto at = std::find_if(got.registers.begin(), got.registers.end(), [&](const REGISTER_DIFFERENCE& r) {
        return r.leaf == want.leaf && r.sub == want.sub && r.reg == want.reg;
      });
      ASSERT_NE(at, got.registers.end()) << std::hex << want.leaf << "." << want.sub << " reg " << want.reg;
      EXPECT_EQ(at->a.value_or(0), want.a);
      EXPECT_EQ(at->b.value_or(0), want.b);
      // Every bit the table names where the two differ, and only those.
      const REGISTER_ROWS rows = register_rows(kFvAnyCpu | kFvKvm | kFvHyperV, want.leaf, want.sub, want.reg);
      std::size_t named = 0;
      for (unsigned bit_number = 0; bit_number < 32; ++bit_number)
        if (bit(want.a ^ want.b, bit_number) && rows.bit[bit_number] != nullptr) ++named;
      EXPECT_EQ(at->bits.size(), named) << std::hex << want.leaf;
      for (const BIT_DIFFERENCE& d : at->bits) EXPECT_EQ(d.set_in_a, bit(want.a, d.bit));
    }
  }
}

TEST(Compare, AMachineIsItsOwnTwin) {
  const CPU_SYS a = captured(kTestData / "fixtures/this-machine/AMD-EPYC-KVM-15cpu.raw");
  const CPU_SYS b = captured(kTestData / "fixtures/this-machine/AMD-EPYC-KVM-15cpu.raw");
  const MACHINE_COMPARISON got = compare_machines(a, b);
  EXPECT_TRUE(got.same());
  const std::string text = compare_text(got, "a.raw", "b.raw");
  EXPECT_NE(text.find("\n違いはありません\n"), std::string::npos) << text;
  EXPECT_NE(compare_json(got, "a.raw", "b.raw").find("\"same\": true"), std::string::npos);
}

namespace {

// The recordings of the corpus whose leaf 0 names `vendor`.
std::vector<fs::path> recordings_of(const std::string& vendor, const fs::path& under) {
  std::vector<fs::path> out;
  for (const fs::path& path : recordings(under)) {
    const RecordedMachine m = RecordedMachine::load(path.string());
    const REG32 leaf0 = m.answer(0, 0, 0);
    if (register_bytes(leaf0.ebx, leaf0.edx, leaf0.ecx) == vendor) out.push_back(path);
  }
  return out;
}

constexpr uint32_t kLeftOutLeaves[] = {0x2, 0x4, 0xB, 0x18, 0x1A, 0x1F, 0x80000005u, 0x80000006u,
                                       0x80000019u, 0x8000001Du, 0x8000001Eu, 0x80000026u};

}  // namespace

// Every bit the feature table defines is set in the baseline exactly when every processor of every
// input sets it, read from the recordings' rows; the ranges are the smallest, the XSAVE sizes those of
// the components the baseline keeps.
TEST(Baseline, HoldsTheBitsEveryInputSetsAndNoOther) {
  // The corpus's every machine of each vendor (back to the P5 and the K5, whose few leaves leave little
  // in common), and its Skylakes (where leaves 7 and 0Dh have much).
  const std::pair<const char*, fs::path> fleets[] = {{"GenuineIntel", kFixtures},
                                                     {"AuthenticAMD", kFixtures},
                                                     {"GenuineIntel", kFixtures / "libcpuid/intel/x86-64/skylake"}};
  for (const auto& [vendor, under] : fleets) {
    SCOPED_TRACE(vendor + (" " + under.string()));
    const std::vector<fs::path> inputs = recordings_of(vendor, under);
    if (inputs.empty()) GTEST_SKIP() << "no fixtures at " << kFixtures;
    std::vector<RecordedMachine> machines;
    BaselineFold baseline;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      machines.push_back(RecordedMachine::load(inputs[i].string()));
      fold(baseline, i, inputs[i].string(), machines.back());
    }
    const RecordedMachine result(std::vector<RecordedRows>{[&] {
      RecordedRows rows;
      for (const LEAF_ROW& row : baseline.result()) rows.push_back({row.leaf, row.sub, row.r});
      return rows;
    }()});
    const auto every = [&](auto&& test) {
      for (const RecordedMachine& m : machines)
        for (unsigned p = 0; p < m.processor_count(); ++p)
          if (!test(m, p)) return false;
      return true;
    };
    const auto smallest = [&](uint32_t leaf) {
      uint32_t least = UINT32_MAX;
      every([&](const RecordedMachine& m, unsigned p) { return least = std::min(least, m.answer(p, leaf, 0).eax), true; });
      return least;
    };
    const uint32_t highest_basic = smallest(0), highest_extended = smallest(0x80000000u);
    EXPECT_EQ(result.answer(0, 0, 0).eax, highest_basic);
    EXPECT_EQ(result.answer(0, 0x80000000u, 0).eax, highest_extended);
    // The signature is the closest input's.
    const auto closest = std::find(inputs.begin(), inputs.end(), fs::path(baseline.closest_input()));
    ASSERT_NE(closest, inputs.end()) << baseline.closest_input();
    EXPECT_EQ(result.answer(0, 1, 0).eax, machines[closest - inputs.begin()].answer(0, 1, 0).eax);

    CPU_SYS sys;
    RecordedMachine replayed = result;
    capture_system(sys, replayed);
    const uint16_t vendors = feature_vendors(*sys.packages()[0]);
    int checked = 0;
    for (const FEATURE_ROW& row : feature_rows()) {
      if ((row.vendors & vendors) == 0 || row.sub == kEverySub) continue;
      const bool in_range = row.leaf < 0x80000000u ? row.leaf <= highest_basic : row.leaf <= highest_extended;
      if (!in_range || (row.leaf >= 0x40000000u && row.leaf < 0x80000000u)) continue;
      const bool left_out = std::find(std::begin(kLeftOutLeaves), std::end(kLeftOutLeaves), row.leaf) != std::end(kLeftOutLeaves);
      const bool all = !left_out && every([&](const RecordedMachine& m, unsigned p) {
        return bit(reg_of(m.answer(p, row.leaf, row.sub), row.reg), row.bit);
      });
      EXPECT_EQ(bit(reg_of(result.answer(0, row.leaf, row.sub), row.reg), row.bit), all)
          << std::hex << row.leaf << "." << unsigned{row.sub} << " " << row.name << " " << row.text;
      ++checked;
    }
    EXPECT_GT(checked, 50);
    EXPECT_EQ(sys.keyvec.size(), 1u);
    EXPECT_EQ(sys.packages()[0]->brand(), highest_extended >= 0x80000004u ? baseline_brand(inputs.size()) : "");
  }
}

TEST(Baseline, RecomputesTheXsaveSizesOfTheStateItKeeps) {
  // Two processors of one vendor: the first supports x87, SSE, AVX and the AVX-512 states, the
  // second only up to AVX; both give AVX's component 2 the same place.
  using Rows = RecordedMachine::Rows;
  const REG32 intel{0xD, 0x756e6547, 0x6c65746e, 0x49656e69};
  const Rows wide = {{{0, 0}, intel}, {{1, 0}, {0x50654, 0, 1u << 26, 0}}, {{0xD, 0}, {0xE7, 0x988, 0xA88, 0}},
                     {{0xD, 1}, {0xF, 0xA88, 0, 0}}, {{0xD, 2}, {256, 576, 0, 0}}, {{0xD, 5}, {64, 1088, 0, 0}},
                     {{0xD, 6}, {512, 1152, 0, 0}}, {{0xD, 7}, {1024, 1664, 0, 0}}};
  const Rows narrow = {{{0, 0}, intel}, {{1, 0}, {0x306C3, 0, 1u << 26, 0}}, {{0xD, 0}, {0x7, 0x340, 0x340, 0}},
                       {{0xD, 1}, {0x1, 0, 0, 0}}, {{0xD, 2}, {256, 576, 0, 0}}};
  BaselineFold fold_of_both;
  fold(fold_of_both, 0, "wide.raw", RecordedMachine(std::vector<Rows>{wide}));
  fold(fold_of_both, 1, "narrow.raw", RecordedMachine(std::vector<Rows>{narrow}));
  const std::vector<LEAF_ROW> rows = fold_of_both.result();
  const auto row = [&](uint32_t leaf, uint32_t sub) {
    const auto at = std::find_if(rows.begin(), rows.end(), [&](const LEAF_ROW& r) { return r.leaf == leaf && r.sub == sub; });
    return at == rows.end() ? REG32{0xdead, 0xdead, 0xdead, 0xdead} : at->r;
  };
  EXPECT_EQ(row(0xD, 0), (REG32{0x7, 576 + 256, 576 + 256, 0}));
  EXPECT_EQ(row(0xD, 1).eax, 0x1u);                   // XSAVEOPT alone is common
  EXPECT_EQ(row(0xD, 1).ebx, 576u + 256u);            // the compacted area of x87, SSE and AVX
  EXPECT_EQ(row(0xD, 2), (REG32{256, 576, 0, 0}));
  EXPECT_EQ(row(0xD, 5).eax, 0xdeadu);                // a component not every input has is left out
  EXPECT_EQ(row(1, 0).eax, 0x306C3u);                 // the closest input's signature: the narrow one
  EXPECT_EQ(row(1, 0).ebx, 1u << 16);                 // one logical processor

  // A kept component that two inputs place differently refuses the baseline, naming both; one that
  // the baseline leaves out may differ.
  Rows moved = narrow;
  moved[{0xD, 2}] = {256, 640, 0, 0};
  BaselineFold refused;
  fold(refused, 0, "wide.raw", RecordedMachine(std::vector<Rows>{wide}));
  fold(refused, 1, "moved.raw", RecordedMachine(std::vector<Rows>{moved}));
  try {
    refused.result();
    ADD_FAILURE() << "a component of two places was kept";
  } catch (const BaselineError& error) {
    const std::string what = error.what();
    EXPECT_NE(what.find("コンポーネント 2 "), std::string::npos) << what;
    EXPECT_NE(what.find("wide.raw"), std::string::npos) << what;
    EXPECT_NE(what.find("moved.raw"), std::string::npos) << what;
  }
  Rows avx512_elsewhere = wide;
  avx512_elsewhere[{0xD, 7}] = {1024, 2048, 0, 0};
  BaselineFold kept;
  fold(kept, 0, "narrow.raw", RecordedMachine(std::vector<Rows>{narrow}));
  fold(kept, 1, "elsewhere.raw", RecordedMachine(std::vector<Rows>{avx512_elsewhere}));
  fold(kept, 2, "wide.raw", RecordedMachine(std::vector<Rows>{wide}));
  EXPECT_NO_THROW(kept.result());
}

TEST(Baseline, RefusesTwoVendorsNamingBoth) {
  using Rows = RecordedMachine::Rows;
  const Rows intel = {{{0, 0}, {0xD, 0x756e6547, 0x6c65746e, 0x49656e69}}};
  const Rows amd = {{{0, 0}, {0x10, 0x68747541, 0x444d4163, 0x69746e65}}};
  // In one fold, and in two folds of their own merged, as the threads of a run make them.
  BaselineFold one;
  fold(one, 0, "intel.raw", RecordedMachine(std::vector<Rows>{intel}));
  BaselineFold other;
  fold(other, 1, "amd.raw", RecordedMachine(std::vector<Rows>{amd}));
  for (int merged = 0; merged < 2; ++merged) {
    try {
      if (merged) one.merge(other);
      else fold(one, 1, "amd.raw", RecordedMachine(std::vector<Rows>{amd}));
      ADD_FAILURE() << "two vendors were folded";
    } catch (const BaselineError& error) {
      EXPECT_STREQ(error.what(), "ベンダーの異なる記録からは基準を作れません: intel.raw (GenuineIntel) と amd.raw (AuthenticAMD)");
    }
  }
}

// Folds made apart and merged, in any order, give what one fold of every input gives: the threads of
// a run fold the inputs in whatever order they come.
TEST(Baseline, FoldsMergedEqualOneFold) {
  const fs::path data = kTestData / "fixtures";
  const std::vector<fs::path> inputs = {data / "libcpuid/intel/x86-64/haswell/intel-core-i7-4770-cpu.raw",
                                        data / "hwloc/Intel-Nehalem-2xXeon-X5550.raw",
                                        data / "libcpuid/intel/x86-64/core/intel-core2-quad-cpu-q9450.raw",
                                        data / "hwloc/Intel-RaptorLake-Corei7-1370P.raw"};
  BaselineFold whole;
  std::vector<BaselineFold> parts(3);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const RecordedMachine m = RecordedMachine::load(inputs[i].string());
    fold(whole, i, inputs[i].string(), m);
    fold(parts[(i * 2) % 3], i, inputs[i].string(), m);
  }
  BaselineFold merged;
  for (int p : {2, 0, 1}) merged.merge(parts[p]);
  const std::vector<LEAF_ROW> a = whole.result(), b = merged.result();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].leaf, b[i].leaf);
    EXPECT_EQ(a[i].sub, b[i].sub);
    EXPECT_EQ(a[i].r, b[i].r) << std::hex << a[i].leaf << "." << a[i].sub;
  }
  EXPECT_EQ(merged.inputs(), inputs.size());
  // The closest input's signature, whichever fold held it.
  EXPECT_EQ(merged.closest_input(), whole.closest_input());
  EXPECT_EQ(a[1].r.eax, RecordedMachine::load(whole.closest_input()).answer(0, 1, 0).eax);
}

namespace {

std::vector<LEAF_ROW> baseline_of(const std::vector<RecordedMachine>& machines) {
  BaselineFold fold_of_all;
  for (std::size_t i = 0; i < machines.size(); ++i) fold(fold_of_all, i, "input" + std::to_string(i), machines[i]);
  return fold_of_all.result();
}

void expect_same_rows(const std::vector<LEAF_ROW>& a, const std::vector<LEAF_ROW>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(Key(a[i].leaf, a[i].sub), Key(b[i].leaf, b[i].sub));
    EXPECT_EQ(a[i].r, b[i].r) << std::hex << a[i].leaf << "." << a[i].sub;
  }
}

}  // namespace

// A machine's JSON holds the package's rows on its first processor alone; folded as a replay reads it,
// it gives the baseline its dump gives. Over every recording of the corpus, alone and beside another.
TEST(Baseline, OfAJsonIsThatOfItsRecording) {
  const std::vector<fs::path> inputs = recordings(kFixtures);
  if (inputs.empty()) GTEST_SKIP() << "no fixtures at " << kFixtures;
  int multi = 0;
  for (const fs::path& path : inputs) {
    SCOPED_TRACE(path.string());
    RecordedMachine machine = RecordedMachine::load(path.string());
    CPU_SYS sys;
    capture_system(sys, machine);
    if (sys.packages().empty()) continue;
    const RecordedMachine json = RecordedMachine::json(json_output(sys, {}), "machine.json");
    if (json.processor_count() > 1) ++multi;
    expect_same_rows(baseline_of({json}), baseline_of({machine}));
  }
  EXPECT_GT(multi, 100);
}

// Gaps in a recording's processor numbers are processors it does not hold, and a state component that
// an input states without its row of leaf 0Dh is not recorded there: neither refuses the baseline.
TEST(Baseline, ReadsGapsAndComponentsWithoutTheirRow) {
  const RecordedMachine haswell = RecordedMachine::load((kTestData / "fixtures/libcpuid/intel/x86-64/haswell/intel-core-i7-4770-cpu.raw").string());
  // Processors 1 and 3 of it, as `taskset -c 1,3` records them.
  const std::string whole = cpuid_r_text({haswell.rows(1), haswell.rows(3)});
  std::string gapped = whole;
  gapped.replace(gapped.find("CPU 1:"), 6, "CPU 3:");
  gapped.replace(gapped.find("CPU 0:"), 6, "CPU 1:");
  const RecordedMachine holes = RecordedMachine::parse(gapped, "holes.raw");
  ASSERT_EQ(holes.processor_count(), 4u);
  EXPECT_NO_THROW(expect_same_rows(baseline_of({holes}), baseline_of({haswell})));

  // Component 2 (AVX) stated in 0Dh.0 EAX by both inputs, its row recorded by neither, one or both.
  RecordedMachine without = haswell;
  for (unsigned p = 0; p < without.processor_count(); ++p) without.set(p, 0xD, 2, {});
  struct Case {
    const char* name;
    std::vector<const RecordedMachine*> inputs;
    bool named, left_out;
  };
  const Case cases[] = {{"both recorded", {&haswell, &haswell}, false, false},
                        {"one recorded", {&without, &haswell}, true, false},
                        {"none recorded", {&without, &without}, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaselineFold f;
    for (std::size_t i = 0; i < c.inputs.size(); ++i) fold(f, i, "input" + std::to_string(i), *c.inputs[i]);
    std::vector<LEAF_ROW> rows;
    ASSERT_NO_THROW(rows = f.result());
    const auto unrecorded = f.unrecorded();
    ASSERT_EQ(unrecorded.size(), c.named ? 1u : 0u);
    const auto row = [&](uint32_t sub) {
      const auto at = std::find_if(rows.begin(), rows.end(), [&](const LEAF_ROW& r) { return r.leaf == 0xD && r.sub == sub; });
      return at == rows.end() ? REG32{} : at->r;
    };
    if (c.named) {
      EXPECT_EQ(unrecorded[0].component, 2u);
      EXPECT_EQ(unrecorded[0].input, "input0");
      EXPECT_EQ(unrecorded[0].left_out, c.left_out);
    }
    EXPECT_EQ(bit(row(0).eax, 2), !c.left_out);
    EXPECT_EQ(row(2).eax, c.left_out ? 0u : haswell.answer(0, 0xD, 2).eax);
    EXPECT_EQ(row(0).ebx, c.left_out ? 576u : 576u + 256u);
  }
}

// Every package and kind is compared, and the verdict says which machine offers every feature of the
// other: a two-package Nehalem whose package 1 lacks SSE4.2 differs there, named; a leaf one machine
// lacks has no value there (the EPYC 9654's highest basic leaf is 10h, Cascade Lake states leaf 16h).
TEST(Compare, EveryPackageAndNoValueForALeafASideLacks) {
  const fs::path nehalem_path = kFixtures / "hwloc/Intel-Nehalem-2xXeon-X5550.raw";
  const fs::path epyc_path = kFixtures / "hwloc/AMD-19h-Zen4-2xEpyc-9654.raw";
  const fs::path cascade_path = kFixtures / "hwloc/Intel-CascadeLake-2xXeon6230.raw";
  if (!fs::exists(nehalem_path) || !fs::exists(epyc_path)) GTEST_SKIP() << "no fixtures at " << kFixtures;
  const RecordedMachine nehalem = RecordedMachine::load(nehalem_path.string());
  const CPU_SYS whole = captured(nehalem_path);
  ASSERT_EQ(whole.packages().size(), 2u);
  RecordedMachine changed = nehalem;
  const CPU_PKG& second = *whole.packages()[1];
  for (uint32_t t = 0; t < second.threadMax; ++t) {
    const auto p = static_cast<unsigned>(second.threadvec[t]);
    REG32 leaf1 = changed.answer(p, 1, 0);
    leaf1.ecx &= ~(1u << 20);  // SSE4.2
    changed.set(p, 1, 0, leaf1);
  }
  CPU_SYS lacking;
  capture_system(lacking, changed);
  const MACHINE_COMPARISON got = compare_machines(whole, lacking);
  EXPECT_FALSE(got.same());
  EXPECT_EQ(got.verdict(), CompareVerdict::a_offers_b);
  ASSERT_EQ(got.flags.size(), 1u);
  ASSERT_EQ(got.flags[0].places.size(), 1u);
  EXPECT_EQ(got.flags[0].places[0], (COMPARED_PLACE{{1, ""}, {1, ""}}));
  EXPECT_EQ(got.flags[0].only_a, std::vector<std::string>{"sse4_2"});
  const std::string text = compare_text(got, "a.raw", "b.raw");
  EXPECT_EQ(text.rfind(verdict_text(CompareVerdict::a_offers_b) + "\n", 0), 0u) << text;
  EXPECT_NE(text.find("  パッケージ 1 00000001h.0\n    A のみ: sse4_2\n"), std::string::npos) << text;
  EXPECT_EQ(compare_machines(lacking, whole).verdict(), CompareVerdict::b_offers_a);
  EXPECT_EQ(compare_machines(whole, whole).verdict(), CompareVerdict::same);
  // Brief: the verdict and the flags alone.
  const std::string brief = compare_text(got, "a.raw", "b.raw", true);
  EXPECT_NE(brief.find("sse4_2"), std::string::npos);
  EXPECT_EQ(brief.find("■ レジスター"), std::string::npos) << brief;

  const MACHINE_COMPARISON far = compare_machines(captured(epyc_path), captured(cascade_path));
  EXPECT_EQ(far.verdict(), CompareVerdict::neither);
  // Two servers that differ alike on both packages list each difference once, with no place.
  for (const FLAG_DIFFERENCE& f : far.flags) EXPECT_EQ(f.places.size(), 2u) << std::hex << f.leaf;
  const auto leaf16 = std::find_if(far.values.begin(), far.values.end(), [](const VALUE_DIFFERENCE& v) { return v.leaf == 0x16; });
  ASSERT_NE(leaf16, far.values.end());
  EXPECT_TRUE(leaf16->a_absent);
  EXPECT_TRUE(leaf16->only_a.empty());
  EXPECT_FALSE(leaf16->only_b.empty());
  const std::string far_text = compare_text(far, "epyc.raw", "cascade.raw");
  EXPECT_EQ(far_text.find(" 0 MHz"), std::string::npos) << far_text;
}

// The baseline's signature is that of the input whose features are closest to it, whatever the order:
// of Haswell and Cascade Lake machines, whose common flags are Haswell's, it is the Haswell's.
TEST(Baseline, TakesTheSignatureOfTheClosestInput) {
  const fs::path haswell = kTestData / "fixtures/libcpuid/intel/x86-64/haswell/intel-core-i7-4770-cpu.raw";
  const fs::path cascade = kTestData / "fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw";
  const fs::path raptor = kTestData / "fixtures/hwloc/Intel-RaptorLake-Corei7-1370P.raw";
  const std::vector<std::vector<fs::path>> orders = {{haswell, cascade, raptor}, {cascade, raptor, haswell}, {raptor, haswell, cascade}};
  for (const std::vector<fs::path>& order : orders) {
    SCOPED_TRACE(order.front().string());
    BaselineFold f;
    for (std::size_t i = 0; i < order.size(); ++i) fold(f, i, order[i].string(), RecordedMachine::load(order[i].string()));
    EXPECT_EQ(f.closest_input(), haswell.string());
    const std::vector<LEAF_ROW> rows = f.result();
    EXPECT_EQ(rows[1].r.eax, 0x306C3u);  // the i7-4770's 1 EAX
    // A signature it borrows names no product: the baseline has no codename or microarchitecture.
    RecordedRows recorded;
    for (const LEAF_ROW& row : rows) recorded.push_back({row.leaf, row.sub, row.r});
    RecordedMachine replayed(std::vector<RecordedRows>{recorded});
    CPU_SYS sys;
    capture_system(sys, replayed);
    EXPECT_EQ(codename(*sys.packages()[0]), std::nullopt);
    EXPECT_EQ(microarchitecture(*sys.packages()[0], *sys.packages()[0]), std::nullopt);
  }
}
