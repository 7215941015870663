// The table of hypervisor names against the programs themselves: each QEMU name sets, in QEMU's own
// view of a guest CPU, exactly the bit that the feature table gives its short name, and each libvirt
// name stands in libvirt's feature list for that bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "decode/feature_table.h"
#include "report/guest_forms.h"
#include "tests/pipeline/program_run.h"

namespace fs = std::filesystem;

namespace {

using Bit = std::tuple<uint32_t, uint32_t, unsigned, unsigned>;  // leaf, sub-leaf, register, bit

// The bits the feature table gives a short name, on any vendor; a leaf of every sub-leaf as sub-leaf 0.
std::set<Bit> bits_named(const std::string& name) {
  std::set<Bit> bits;
  for (const FEATURE_ROW& row : feature_rows())
    if (name == row.name) bits.emplace(row.leaf, row.sub == kEverySub ? 0 : row.sub, row.reg, row.bit);
  return bits;
}

bool have(const char* program) {
  return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// QEMU's CPU, stopped before it runs, of `cpu` under TCG: every bit of its feature words, those TCG
// filtered out included (what was asked for).
std::set<Bit> qemu_bits(const std::string& cpu, std::string& complaints) {
  const fs::path dir = program_run::fresh_dir("guest-names");
  std::ofstream(dir / "qmp.txt") << "{\"execute\":\"qmp_capabilities\"}\n"
                                    "{\"execute\":\"qom-get\",\"arguments\":{\"path\":\"/machine/unattached/device[0]\","
                                    "\"property\":\"feature-words\"}}\n"
                                    "{\"execute\":\"qom-get\",\"arguments\":{\"path\":\"/machine/unattached/device[0]\","
                                    "\"property\":\"filtered-features\"}}\n"
                                    "{\"execute\":\"quit\"}\n";
  const std::string command = "qemu-system-x86_64 -machine pc -accel tcg -S -nodefaults -display none -qmp stdio -cpu '" +
                              cpu + "' < '" + (dir / "qmp.txt").string() + "' > '" + (dir / "out.txt").string() +
                              "' 2> '" + (dir / "err.txt").string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::istringstream err(program_run::slurp(dir / "err.txt"));
  for (std::string line; std::getline(err, line);)
    // What TCG cannot give, and what a run of names asks without what it depends on, is filtered (and
    // held in filtered-features): no complaint about a name.
    if (line.find("TCG doesn't support requested feature") == std::string::npos &&
        line.find("depends on other features that were not requested") == std::string::npos)
      complaints += line + "\n";
  std::set<Bit> bits;
  std::istringstream out(program_run::slurp(dir / "out.txt"));
  static const std::map<std::string, unsigned> kRegs = {{"EAX", 0}, {"EBX", 1}, {"ECX", 2}, {"EDX", 3}};
  for (std::string line; std::getline(out, line);) {
    const auto answer = nlohmann::json::parse(line, nullptr, false);
    if (!answer.is_object() || !answer.contains("return") || !answer["return"].is_array()) continue;
    for (const auto& word : answer["return"]) {
      const uint32_t features = word["features"];
      for (unsigned b = 0; b < 32; ++b)
        if ((features >> b) & 1u)
          bits.emplace(word["cpuid-input-eax"].get<uint32_t>(), word.value("cpuid-input-ecx", 0u),
                       kRegs.at(word["cpuid-register"].get<std::string>()), b);
    }
  }
  return bits;
}

}  // namespace

// Eight runs of QEMU tell every name's bit apart: name i is asked for in run k when bit k of i is set,
// so each bit QEMU holds, by the runs that hold it, says which name set it.
TEST(GuestNames, EachQemuNameSetsTheBitTheFeatureTableNames) {
  if (!have("qemu-system-x86_64")) GTEST_SKIP() << "no qemu-system-x86_64 (scripts/setup.sh installs it)";
  std::vector<const GUEST_NAME*> names;
  for (const GUEST_NAME& n : guest_names())
    if (n.qemu != nullptr) names.push_back(&n);
  ASSERT_GT(names.size(), 150u);
  std::map<Bit, std::size_t> pattern;  // the runs holding each bit, one binary digit a run
  for (unsigned run = 0; (std::size_t{1} << run) <= names.size(); ++run) {
    std::string cpu = "base";
    for (std::size_t i = 0; i < names.size(); ++i)
      if (((i + 1) >> run) & 1u) cpu += std::string(",+") + names[i]->qemu;
    std::string complaints;
    for (const Bit& b : qemu_bits(cpu, complaints)) pattern[b] |= std::size_t{1} << run;
    EXPECT_EQ(complaints, "") << "run " << run;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(std::string(names[i]->feature) + " as " + names[i]->qemu);
    // The state components that QEMU works out from the features (0Dh.0 EDX:EAX, 0Dh.1 EDX:ECX) aside.
    std::set<Bit> set_by_it;
    for (const auto& [b, runs] : pattern) {
      const auto [leaf, sub, reg, n] = b;
      const bool component = leaf == 0xD && ((sub == 0 && (reg == 0 || reg == 3)) || (sub == 1 && reg >= 2));
      if (runs == i + 1 && !component) set_by_it.insert(b);
    }
    const std::set<Bit> named = bits_named(names[i]->feature);
    ASSERT_EQ(set_by_it.size(), 1u);
    for (const Bit& b : set_by_it)
      EXPECT_EQ(named.count(b), 1u) << std::hex << std::get<0>(b) << "." << std::get<1>(b) << " reg " << std::get<2>(b) << " bit " << std::dec
          << std::get<3>(b);
  }
}

TEST(GuestNames, EachLibvirtNameStandsForTheBitTheFeatureTableNames) {
  const fs::path features = "/usr/share/libvirt/cpu_map/x86_features.xml";
  if (!fs::exists(features)) GTEST_SKIP() << "no " << features << " (libvirt-clients brings it)";
  const std::string xml = program_run::slurp(features);
  std::map<std::string, Bit> libvirt;
  const std::regex feature(R"(<feature name='([^']+)'[^>]*>(?:\s*<alias[^>]*/>)*\s*<cpuid ([^/]*)/>)");
  const std::regex attribute(R"((\w+)='(0x[0-9a-fA-F]+)')");
  for (auto m = std::sregex_iterator(xml.begin(), xml.end(), feature); m != std::sregex_iterator(); ++m) {
    std::map<std::string, uint32_t> a;
    const std::string attrs = (*m)[2];
    for (auto at = std::sregex_iterator(attrs.begin(), attrs.end(), attribute); at != std::sregex_iterator(); ++at)
      a[(*at)[1]] = static_cast<uint32_t>(std::stoul((*at)[2], nullptr, 16));
    const char* regs[] = {"eax", "ebx", "ecx", "edx"};
    for (unsigned r = 0; r < 4; ++r)
      if (a.count(regs[r]) != 0)
        for (unsigned b = 0; b < 32; ++b)
          if ((a[regs[r]] >> b) & 1u) libvirt[(*m)[1]] = Bit{a["eax_in"], a.count("ecx_in") ? a["ecx_in"] : 0, r, b};
  }
  ASSERT_GT(libvirt.size(), 150u);
  std::size_t checked = 0;
  for (const GUEST_NAME& n : guest_names()) {
    if (n.libvirt == nullptr) continue;
    SCOPED_TRACE(std::string(n.feature) + " as " + n.libvirt);
    ASSERT_EQ(libvirt.count(n.libvirt), 1u);
    EXPECT_EQ(bits_named(n.feature).count(libvirt[n.libvirt]), 1u);
    ++checked;
  }
  EXPECT_GT(checked, 150u);
}
