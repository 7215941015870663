// The program on the processor underneath: its register dump against what `cpuid -r` reads, package
// by package on each package's first processor, so that it holds on any number of sockets, with any
// set of processors this process may use.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/host_linux/linux_machine.h"
#include "capture/cpu_sys.h"
#include "recording/recorded_machine.h"
#include "decode/hypervisor.h"
#include "base/text_encoding.h"
#include "tests/pipeline/live_reference.h"
#include "tests/unit/host_files.h"

namespace fs = std::filesystem;
using live_reference::AffinityKept;
using live_reference::cpuid_tool_dump;
using live_reference::cpuid_tool_machine;

namespace {

// The report's lines, as the Linux host writes them (UTF-8, "\n").
std::vector<std::string> report_lines(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(f, line);) lines.push_back(line);
  return lines;
}

// Each package's first processor, as the JSON gives the processors: the first by core, thread and
// number among those of the package, as the packages are built.
std::vector<unsigned> first_processors(const nlohmann::json& json) {
  std::map<unsigned, std::tuple<unsigned, unsigned, unsigned>> first;
  for (const auto& p : json.at("processors")) {
    const std::tuple<unsigned, unsigned, unsigned> key{p.at("core"), p.at("thread"), p.at("number")};
    const unsigned package = p.at("package");
    if (!first.count(package) || key < first[package]) first[package] = key;
  }
  std::vector<unsigned> out;
  for (const auto& [package, key] : first) out.push_back(std::get<2>(key));
  return out;
}

TEST(Live, RegisterDumpHoldsWhatCpuidToolReadsOnEachPackagesFirstProcessor) {
  const std::string dump = cpuid_tool_dump();
  if (dump.empty()) GTEST_SKIP() << "the cpuid tool is not installed";
  RecordedMachine reference = cpuid_tool_machine(dump);

  const fs::path dir = fs::temp_directory_path() / ("leafscope-live-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  ASSERT_EQ(std::system(("cd '" + dir.string() + "' && '" LEAFSCOPE_EXE "' --no-ui --json capture.json >/dev/null").c_str()), 0);
  fs::path report;
  for (const auto& e : fs::directory_iterator(dir / "cpuid"))
    if (e.path().string().ends_with("_cpuid.txt")) report = e.path();
  ASSERT_FALSE(report.empty());
  std::ifstream json_file(dir / "capture.json");
  const std::vector<unsigned> firsts = first_processors(nlohmann::json::parse(json_file));

  // Each package's rows follow its own register heading, in package order.
  const std::string heading = "\tin EAX     in ECX     \t- out EAX    , out EBX     , out ECX    , out EDX";
  int package = -1, compared = 0;
  std::vector<int> rows_of(firsts.size(), 0);
  bool reading = false;
  for (const std::string& line : report_lines(report)) {
    if (line == heading) {
      ++package;
      ASSERT_LT(static_cast<std::size_t>(package), firsts.size()) << "more register blocks than packages in the JSON";
      reading = reference.run_on(firsts[package]);
      if (!reading) std::printf("package %d: the tool printed no processor %u, its first\n", package, firsts[package]);
      continue;
    }
    unsigned leaf, sub = 0;
    REG32 r;
    if (std::sscanf(line.c_str(), "\t0x%x 0x%x\t- 0x%x , 0x%x , 0x%x ,0x%x ", &leaf, &sub, &r.eax, &r.ebx, &r.ecx, &r.edx) != 6 &&
        std::sscanf(line.c_str(), "\t0x%x\t\t- 0x%x , 0x%x , 0x%x ,0x%x ", &leaf, &r.eax, &r.ebx, &r.ecx, &r.edx) != 5)
      continue;
    if (!reading || (leaf == 2 && sub > 0)) continue;  // later executions of leaf 2 are not in the tool's dump
    EXPECT_EQ(r, reference.cpuid(leaf, sub)) << "package " << package << " (processor " << firsts[package] << "): " << line;
    ++rows_of[package];
    ++compared;
  }
  EXPECT_EQ(static_cast<std::size_t>(package + 1), firsts.size()) << "register blocks against packages in the JSON";
  for (std::size_t p = 0; p < firsts.size(); ++p)
    std::printf("package %zu: %d rows compared with the tool's processor %u\n", p, rows_of[p], firsts[p]);
  if (compared == 0) GTEST_SKIP() << "the tool printed none of the packages' first processors";
  EXPECT_GT(compared, 10);
  fs::remove_all(dir);
}

// The general table of every package, captured here on the processor underneath, against what `cpuid
// -r` prints for the package's first processor: every recorded row the tool prints is the same, and
// every row the tool prints of those leaves that is not all zeros was recorded (the capture leaves out
// all-zero sub-leaves that the tool prints by its own fixed count; rows past the tool's count, such as
// an enumeration's non-zero last row, are the capture's own).
TEST(Live, GeneralTableHoldsWhatCpuidToolReadsOnEachPackagesFirstProcessor) {
  const std::string dump = cpuid_tool_dump();
  if (dump.empty()) GTEST_SKIP() << "the cpuid tool is not installed";
  const RecordedMachine reference = cpuid_tool_machine(dump);

  CPU_SYS sys;
  {
    const AffinityKept kept;
    LinuxMachine machine;
    capture_system(sys, machine);
  }
  std::string unreachable;
  for (const unsigned p : sys.unreachable) unreachable += " " + std::to_string(p);
  ASSERT_FALSE(sys.pkg.empty()) << "no package was captured; unreachable:" << unreachable;

  int compared_packages = 0;
  for (std::size_t i = 0; i < sys.pkg.size(); ++i) {
    const CPU_PKG& p = *sys.pkg[i];
    const auto first = static_cast<unsigned>(p.threadvec[0]);
    if (!reference.present(first)) {
      std::printf("package %zu: the tool printed no processor %u, its first\n", i, first);
      continue;
    }
    ++compared_packages;
    RecordedMachine::Rows tool;
    for (const RecordedRow& r : reference.rows(first)) tool[{r.leaf, r.sub}] = r.regs;

    int printed = 0, own = 0;
    for (uint32_t j = 0; j < p.leaf_max; ++j) {
      const LEAF_ROW& row = p.leaf_tbl[j];
      const auto found = tool.find({row.leaf, row.sub});
      if (found == tool.end()) {
        ++own;
        continue;
      }
      EXPECT_EQ(row.r, found->second) << "package " << i << ": " << std::hex << row.leaf << " " << row.sub;
      ++printed;
    }
    int zero_rows_left_out = 0;
    for (const auto& [key, regs] : tool) {
      const auto [leaf, sub] = key;
      if (p.leaf_rows(leaf).empty() || (leaf == 13 && sub < p.cpuid13_max) || p.find_leaf_row(leaf, sub) != nullptr) continue;
      if (regs == REG32{}) {
        ++zero_rows_left_out;
        continue;
      }
      ADD_FAILURE() << "package " << i << ": " << std::hex << leaf << " " << sub << " is not all zeros but was not recorded";
    }

    // A hypervisor that says it is there has its leaf 40000000h recorded; its signature may be empty.
    const auto leaf1 = tool.find({1, 0});
    ASSERT_NE(leaf1, tool.end());
    std::string hypervisor = "none";
    if (bit(leaf1->second.ecx, 31)) {
      const auto signature = hypervisor_signature(p);
      ASSERT_TRUE(signature.has_value()) << "package " << i << ": leaf 1 says a hypervisor runs, but 40000000h was not recorded";
      hypervisor = "\"" + *signature + "\"";
    }
    std::printf("package %zu on processor %u: %u general-table rows, %d printed by the tool and alike, %d past its count; "
                "%d all-zero rows of the tool's not recorded; hypervisor %s\n",
                i, first, p.leaf_max, printed, own, zero_rows_left_out, hypervisor.c_str());
  }
  if (compared_packages == 0) GTEST_SKIP() << "the tool printed none of the packages' first processors";
}

// The files the program writes in `dir` with `args`, by the end of their names.
std::map<std::string, std::string> written(const fs::path& dir, const std::string& args) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  EXPECT_EQ(std::system(("cd '" + dir.string() + "' && '" LEAFSCOPE_EXE "' --no-ui " + args + " >/dev/null").c_str()), 0);
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir / "cpuid")) {
    std::ifstream f(e.path(), std::ios::binary);
    const std::string name = e.path().filename().string();
    files[name.substr(name.rfind('_'))] = std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  fs::remove_all(dir);
  return files;
}

// The tool's dump cut to the blocks of the processors `live` walks: the tool reads every processor
// whatever the affinity it was started with, the program only those of its own.
std::string blocks_walked(const std::string& dump, const Machine& live, int& kept) {
  std::istringstream in(dump);
  std::string out, line;
  bool keep = false;
  kept = 0;
  while (std::getline(in, line)) {
    unsigned number;
    char colon;
    if (std::sscanf(line.c_str(), "CPU %u%c", &number, &colon) == 2 && colon == ':') {
      keep = live.present(number);
      kept += keep ? 1 : 0;
    }
    if (keep) out += line + "\n";
  }
  return out;
}

// The caches, cores and threads of the processor underneath, as the summary file and the report's cache
// block state them, equal what the program makes of the registers of the same processors as `cpuid
// -r` reads them.
TEST(Live, CachesAndCountsAgreeWithTheCpuidToolsReading) {
  const std::string dump = cpuid_tool_dump();
  if (dump.empty()) GTEST_SKIP() << "the cpuid tool is not installed";
  const fs::path base = fs::temp_directory_path() / ("leafscope-live-caches-" + std::to_string(getpid()));
  fs::create_directories(base);
  const fs::path recording = base / "cpuid-r.txt";
  int kept = 0;
  std::ofstream(recording) << blocks_walked(dump, LinuxMachine(), kept);
  std::printf("the tool's blocks of the %d processors this process may run on, replayed\n", kept);
  ASSERT_GT(kept, 0) << "the tool printed none of the processors this process may run on";
  const auto live = written(base / "live", "");
  const auto replayed = written(base / "replayed", "--replay '" + recording.string() + "'");
  fs::remove_all(base);
  ASSERT_EQ(live.count("_summary.txt"), 1u);
  EXPECT_EQ(live.at("_summary.txt"), replayed.at("_summary.txt"));
  // Package 0's cache block, as the report stores it (UTF-8), from its heading to the topology's.
  auto cache_block = [](const std::string& report) {
    const std::string from = file_bytes("    キャッシュ構成\n", Encoding::utf8, host_files());
    const std::string to = file_bytes("    CPUトポロジー\n", Encoding::utf8, host_files());
    const std::size_t start = report.find(from), end = report.find(to, start);
    return start == std::string::npos || end == std::string::npos ? std::string() : report.substr(start, end - start);
  };
  const std::string block = cache_block(live.at("_cpuid.txt"));
  EXPECT_GT(block.size(), 100u) << "no cache rows in the report";
  EXPECT_EQ(block, cache_block(replayed.at("_cpuid.txt")));
}

}  // namespace

namespace {

// What a program asks itself: XGETBV(0) where leaf 1 ECX bit 27 (OSXSAVE) allows it.
std::optional<uint64_t> own_xgetbv() {
  unsigned a, b, c, d;
  __asm__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(1), "c"(0));
  if (((c >> 27) & 1) == 0) return std::nullopt;
  __asm__ volatile("xgetbv" : "=a"(a), "=d"(d) : "c"(0));
  return uint64_t{d} << 32 | a;
}

// The highest level glibc's loader says this machine supports; none where it does not tell.
std::optional<int> loader_level() {
  FILE* help = popen("/lib64/ld-linux-x86-64.so.2 --help 2>/dev/null", "r");
  if (help == nullptr) return std::nullopt;
  std::optional<int> level;
  char line[256];
  bool lists_levels = false;
  while (std::fgets(line, sizeof line, help) != nullptr) {
    int n = 0;
    if (std::sscanf(line, " x86-64-v%d", &n) != 1) continue;
    lists_levels = true;
    if (std::strstr(line, "supported") != nullptr && (!level || n > *level)) level = n;
  }
  pclose(help);
  if (lists_levels && !level) level = 1;  // it lists v2 up, none of them supported
  return level;
}

std::string run_json(const std::string& args) {
  FILE* p = popen(("'" LEAFSCOPE_EXE "' --no-ui --json - " + args + " 2>/dev/null").c_str(), "r");
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
  EXPECT_EQ(pclose(p), 0) << args;
  return text;
}

}  // namespace

// The live JSON's "os" is what a program reads with XGETBV and what glibc's loader makes of it, and a
// replay of that JSON keeps it.
TEST(Live, OsStateIsWhatXgetbvReadsAndTheLoaderUses) {
  const nlohmann::json live = nlohmann::json::parse(run_json(""));
  const std::optional<uint64_t> xcr0 = own_xgetbv();
  if (xcr0) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(*xcr0));
    EXPECT_EQ(live.at("os").at("xcr0"), text);
  } else {
    EXPECT_TRUE(live.at("os").at("xcr0").is_null());
  }
  if (const std::optional<int> level = loader_level(); level && xcr0) {
    EXPECT_EQ(live.at("os").at("x86_64_level"), *level);
  } else {
    std::printf("glibc's loader lists no levels here: the level is not compared\n");
  }

  const fs::path dir = fs::temp_directory_path() / ("leafscope-live-os-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "live.json") << live.dump();
  const nlohmann::json replayed = nlohmann::json::parse(run_json("--replay '" + (dir / "live.json").string() + "'"));
  EXPECT_EQ(replayed.at("os"), live.at("os"));
  fs::remove_all(dir);
}

namespace {

// The kernel's "microcode" line in /proc/cpuinfo's block of `processor`, as it prints it; none where
// it prints none (many virtual machines).
std::optional<std::string> kernel_microcode(unsigned processor) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  long block = -1;
  while (std::getline(cpuinfo, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon), value = line.substr(colon + 1);
    key.erase(key.find_last_not_of(" \t") + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    if (key == "processor") block = std::stol(value);
    else if (key == "microcode" && block == static_cast<long>(processor)) return value;
  }
  return std::nullopt;
}

}  // namespace

// Each package's microcode is the kernel's value for the package's first processor (processor 0
// where the run may use it), and a replay of the JSON keeps it.
TEST(Live, MicrocodeIsTheKernels) {
  const nlohmann::json live = nlohmann::json::parse(run_json(""));
  // The package's first processor: the lowest by core, thread and number, as the JSON replay takes it.
  std::optional<std::tuple<long, long, unsigned>> first;
  for (const nlohmann::json& p : live.at("processors"))
    if (p.at("package") == 0) {
      const std::tuple<long, long, unsigned> place{p.at("core"), p.at("thread"), p.at("number")};
      if (!first || place < *first) first = place;
    }
  ASSERT_TRUE(first.has_value());
  const unsigned processor = std::get<2>(*first);
  const std::optional<std::string> kernel = kernel_microcode(processor);
  const nlohmann::json& microcode = live.at("packages").at(0).at("microcode");
  if (!kernel) {
    EXPECT_TRUE(microcode.is_null()) << microcode;
    GTEST_SKIP() << "the kernel gives no microcode revision for processor " << processor;
  }
  ASSERT_TRUE(microcode.is_string()) << "the kernel gives " << *kernel;
  EXPECT_EQ(std::stoul(microcode.get<std::string>(), nullptr, 16), std::stoul(*kernel, nullptr, 16))
      << "kernel " << *kernel << ", JSON " << microcode;

  const fs::path dir = fs::temp_directory_path() / ("leafscope-live-microcode-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "live.json") << live.dump();
  const nlohmann::json replayed = nlohmann::json::parse(run_json("--replay '" + (dir / "live.json").string() + "'"));
  EXPECT_EQ(replayed.at("packages").at(0).at("microcode"), microcode);
  fs::remove_all(dir);
}
