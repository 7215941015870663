// Hypervisors' logs and pasted dumps through the whole program: each side of a log, and each dump as
// pasted, writes the files of the `cpuid -r` recording it was written from; --side goes only with a
// log of two machines; --compare of such a log alone is its guest against its host.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "tests/pipeline/program_run.h"

namespace fs = std::filesystem;
using namespace program_run;

namespace {

const fs::path kData = LEAFSCOPE_TESTDATA;
const fs::path kLogs = kData / "crafted/logs";
const fs::path kVbox = kLogs / "core2-quad-q9450-VBox.log";

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(LogReplay, EachSideAndEachPastedDumpWritesTheFilesOfItsRecording) {
  const std::tuple<fs::path, std::string, fs::path> cases[] = {
      {kVbox, "", kLogs / "core2-quad-q9450-virtualbox-guest.raw"},
      {kVbox, "--side guest", kLogs / "core2-quad-q9450-virtualbox-guest.raw"},
      {kVbox, "--side host", kData / "fixtures/libcpuid/intel/x86-64/core/intel-core2-quad-cpu-q9450.raw"},
      {kLogs / "opteron-2218-vmware.log", "", kLogs / "opteron-2218-vmware-guest.raw"},
      {kLogs / "opteron-2218-vmware.log", "--side=host", kData / "fixtures/hwloc/AMD-K8-SantaRosa-2xOpteron-2218.raw"},
      {kLogs / "atom-e3827-x86info-quoted.txt", "", kData / "fixtures/libcpuid/intel/x86-atom/silvermont/intel-atom-cpu-e3827.raw"},
      {kLogs / "opteron-2218-cpuid-r-quoted.txt", "", kData / "fixtures/hwloc/AMD-K8-SantaRosa-2xOpteron-2218.raw"},
  };
  for (const auto& [log, side, raw] : cases) {
    SCOPED_TRACE(log.filename().string() + " " + side);
    const fs::path from_log = fresh_dir("log-replay"), from_raw = fresh_dir("log-replay-raw");
    const RunResult a = run_in(from_log, "--no-ui --replay " + quoted(log) + " " + side);
    const RunResult b = run_in(from_raw, "--no-ui --replay " + quoted(raw));
    expect_same_files(b, from_raw, a, from_log);
  }
}

// Each case fails the program that let --side through with any recording but a log of two machines,
// took a damaged row inside a log's dump for one of the log's other lines, or wrote files for either.
TEST(LogReplay, SideGoesOnlyWithALogOfTwoMachinesAndADamagedRowIsRefusedAtItsLine) {
  const fs::path dir = fresh_dir("log-side");
  std::string vbox = slurp(kVbox);
  const std::size_t row = vbox.find("Gst: 00000001/0000");
  const long line = 1 + static_cast<long>(std::count(vbox.begin(), vbox.begin() + static_cast<long>(row), '\n'));
  std::ofstream(dir / "damaged.log") << vbox.replace(vbox.find(' ', row + 40), 9, "");
  std::ofstream(dir / "guest-only.log") << "00:00:00.1 Gst: 00000000/0000  0000000d 756e6547 6c65746e 49656e69\n";
  const std::string raw = quoted(kData / "fixtures/hwloc/AMD-K8-SantaRosa-2xOpteron-2218.raw");
  const std::tuple<std::string, int, std::string> cases[] = {
      {"--side host", 2, "--side は --replay で読み取るログ"},
      {"--compare " + quoted(kVbox) + " --side host", 2, "--side は --replay で読み取るログ"},
      {"--replay " + quoted(kVbox) + " --side", 2, "--side には guest か host を指定してください"},
      {"--replay " + quoted(kVbox) + " --side both", 2, "--side には guest か host を指定してください: both"},
      {"--replay " + raw + " --side host", 2, "--side はゲストとホストの 2 台を記録したログ"},
      {"--replay " + raw + " --side guest", 2, "--side はゲストとホストの 2 台を記録したログ"},
      {"--replay guest-only.log --side host", 1, "記録を読み取れません: guest-only.log:1: ホストの CPUID の記録がありません"},
      {"--replay damaged.log", 1,
       "記録を読み取れません: damaged.log:" + std::to_string(line) + ": VirtualBox の CPUID の行が途中で切れているか"},
      {"--replay damaged.log --side host", 1, "damaged.log:" + std::to_string(line) + ": VirtualBox の CPUID の行が"},
  };
  for (const auto& [args, status, message] : cases) {
    const RunResult r = run_in(dir, "--no-ui " + args);
    EXPECT_EQ(r.status, status) << args;
    EXPECT_NE(r.err.find(message), std::string::npos) << args << ": " << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "cpuid")) << "a refused run writes nothing";
}

// The registers that the log's Gst: and Hst: lines give differently, read here with a pattern of
// their own: (leaf, sub-leaf, register) -> the guest's and the host's values (-1 where that side has
// no line; a side's missing line answers zeros, so only a line that is not all zeros differs from it).
std::map<std::tuple<uint32_t, uint32_t, std::string>, std::pair<long long, long long>> differences(const std::string& log) {
  const std::regex row(R"((Gst|Hst): (?:([0-9a-f]{8})/([0-9a-f]{4}))? +([0-9a-f]{8}) ([0-9a-f]{8}) ([0-9a-f]{8}) ([0-9a-f]{8}))");
  std::map<std::pair<uint32_t, uint32_t>, std::array<long long, 4>> guest, host;
  std::pair<uint32_t, uint32_t> key{};
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    if (m[2].matched) key = {std::stoul(m[2], nullptr, 16), std::stoul(m[3], nullptr, 16)};
    auto& side = m[1] == "Gst" ? guest : host;
    for (int r = 0; r < 4; ++r) side[key][r] = std::stoll(m[4 + r], nullptr, 16);
  }
  const char* const names[] = {"eax", "ebx", "ecx", "edx"};
  std::map<std::tuple<uint32_t, uint32_t, std::string>, std::pair<long long, long long>> out;
  std::set<std::pair<uint32_t, uint32_t>> keys;
  for (const auto& [k, _] : guest) keys.insert(k);
  for (const auto& [k, _] : host) keys.insert(k);
  for (const auto& k : keys)
    for (int r = 0; r < 4; ++r) {
      const long long g = guest.count(k) ? guest[k][r] : -1, h = host.count(k) ? host[k][r] : -1;
      if (std::max(g, 0LL) != std::max(h, 0LL)) out[{k.first, k.second, names[r]}] = {g, h};
    }
  return out;
}

TEST(LogReplay, CompareOfALogAloneNamesWhatItsGuestWasShownAgainstItsHost) {
  const fs::path dir = fresh_dir("log-compare");
  const RunResult r = run_in(dir, "--compare " + quoted(kVbox) + " --json -");
  ASSERT_EQ(r.status, 1) << r.err;
  const nlohmann::json json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["a"], "the guest of " + kVbox.string());
  EXPECT_EQ(json["b"], "the host of " + kVbox.string());

  const auto expected = differences(slurp(kVbox));
  ASSERT_GE(expected.size(), 10u);
  std::map<std::tuple<uint32_t, uint32_t, std::string>, std::pair<long long, long long>> named;
  std::set<std::string> bits_named;
  for (const auto& d : json["registers"]) {
    const std::string lower = d["register"];
    // Leaves and registers stand as "0x%08x" text, an absent value as null.
    const auto hex = [](const nlohmann::json& v) { return static_cast<uint32_t>(std::stoul(v.get<std::string>(), nullptr, 16)); };
    const auto value = [&hex](const nlohmann::json& v) { return v.is_null() ? -1LL : static_cast<long long>(hex(v)); };
    const std::tuple<uint32_t, uint32_t, std::string> key{hex(d["leaf"]), hex(d["subleaf"]), lower};
    named[key] = {value(d["a"]), value(d["b"])};
    // A bit the comparison names differs between the two lines, on the side it says.
    const long long a = std::max(value(d["a"]), 0LL), b = std::max(value(d["b"]), 0LL);
    for (const auto& bit : d["bits"]) {
      const unsigned n = bit["bit"];
      EXPECT_TRUE(((a ^ b) >> n) & 1) << std::get<0>(key) << " " << lower << " bit " << n;
      EXPECT_EQ(bit["set_in"], ((a >> n) & 1) ? "a" : "b") << std::get<0>(key) << " " << lower << " bit " << n;
      bits_named.insert(std::to_string(std::get<0>(key)) + lower + std::to_string(n));
    }
  }
  EXPECT_EQ(named, expected) << "exactly the registers whose lines differ, with the guest's value as A";
  // What the hypervisor added and what it hid, by name.
  EXPECT_TRUE(bits_named.count("1ecx31")) << "the hypervisor bit, set in the guest";
  EXPECT_TRUE(bits_named.count("1ecx5")) << "VMX, hidden from it";
}

}  // namespace
