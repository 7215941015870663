// The program on the processor underneath: its register dump against what `cpuid -r` reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "app/host_linux/linux_machine.h"
#include "capture/cpu_sys.h"
#include "recording/recorded_machine.h"
#include "decode/hypervisor.h"
#include "base/text_encoding.h"

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

// The report's lines, as the Linux host writes them (UTF-8, "\n").
std::vector<std::string> report_lines(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(f, line);) lines.push_back(line);
  return lines;
}

TEST(Live, RegisterDumpHoldsWhatCpuidToolReadsOnProcessor0) {
  const std::string dump = run("cpuid -r 2>/dev/null");
  if (dump.empty()) GTEST_SKIP() << "the cpuid tool is not installed";
  RecordedMachine reference = RecordedMachine::parse(dump, "cpuid -r");
  ASSERT_TRUE(reference.run_on(0));  // capture reads a package on its first processor, here processor 0

  const fs::path dir = fs::temp_directory_path() / ("leafscope-live-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  ASSERT_EQ(std::system(("cd '" + dir.string() + "' && '" LEAFSCOPE_EXE "' --no-ui >/dev/null").c_str()), 0);
  fs::path report;
  for (const auto& e : fs::directory_iterator(dir / "cpuid"))
    if (e.path().string().ends_with("_cpuid.txt")) report = e.path();
  ASSERT_FALSE(report.empty());

  int compared = 0;
  for (const std::string& line : report_lines(report)) {
    unsigned leaf, sub = 0;
    REG32 r;
    if (std::sscanf(line.c_str(), "\t0x%x 0x%x\t- 0x%x , 0x%x , 0x%x ,0x%x ", &leaf, &sub, &r.eax, &r.ebx, &r.ecx, &r.edx) != 6 &&
        std::sscanf(line.c_str(), "\t0x%x\t\t- 0x%x , 0x%x , 0x%x ,0x%x ", &leaf, &r.eax, &r.ebx, &r.ecx, &r.edx) != 5)
      continue;
    if (leaf == 2 && sub > 0) continue;  // later executions of leaf 2 are not in the tool's dump
    EXPECT_EQ(r, reference.cpuid(leaf, sub)) << line;
    ++compared;
  }
  EXPECT_GT(compared, 10);
  fs::remove_all(dir);
}

// The general table of package 0, captured here on the processor underneath, against what `cpuid -r`
// prints for processor 0: every recorded row the tool prints is the same, a row it leaves out is one
// the processor answers with zeros, and every row it prints of those leaves was recorded.
TEST(Live, GeneralTableHoldsWhatCpuidToolReadsOnProcessor0) {
  const std::string dump = run("cpuid -r 2>/dev/null");
  if (dump.empty()) GTEST_SKIP() << "the cpuid tool is not installed";
  RecordedMachine reference = RecordedMachine::parse(dump, "cpuid -r");
  RecordedMachine::Rows tool;
  for (const RecordedRow& r : reference.rows(0)) tool[{r.leaf, r.sub}] = r.regs;

  LinuxMachine machine;
  CPU_SYS sys;
  capture_system(sys, machine);
  const CPU_PKG& p = *sys.pkg.at(0);
  if (p.threadvec[0] != 0) GTEST_SKIP() << "package 0 is not captured on processor 0 here";

  int printed = 0;
  for (uint32_t j = 0; j < p.leaf_max; ++j) {
    const LEAF_ROW& row = p.leaf_tbl[j];
    const auto found = tool.find({row.leaf, row.sub});
    if (found == tool.end()) {
      EXPECT_EQ(row.r, REG32{}) << std::hex << row.leaf << " " << row.sub << " is not in the tool's dump";
      continue;
    }
    EXPECT_EQ(row.r, found->second) << std::hex << row.leaf << " " << row.sub;
    ++printed;
  }
  for (const auto& [key, regs] : tool) {
    const auto [leaf, sub] = key;
    if (p.leaf_rows(leaf).empty() || (leaf == 13 && sub < p.cpuid13_max)) continue;
    EXPECT_NE(p.find_leaf_row(leaf, sub), nullptr) << std::hex << leaf << " " << sub << " was not recorded";
  }
  EXPECT_GT(printed, 0);

  // A hypervisor that says it is there names itself.
  const auto leaf1 = tool.find({1, 0});
  ASSERT_NE(leaf1, tool.end());
  if (bit(leaf1->second.ecx, 31)) {
    const auto signature = hypervisor_signature(p);
    ASSERT_TRUE(signature.has_value());
    EXPECT_FALSE(signature->empty());
    std::printf("hypervisor: %s, %u general-table rows, %d printed by the tool\n", signature->c_str(), p.leaf_max, printed);
  }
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

// The caches, cores and threads of the processor underneath, as the summary file and the report's cache
// block state them, equal what the program makes of every processor's registers as `cpuid -r` reads
// them.
TEST(Live, CachesAndCountsAgreeWithTheCpuidToolsReading) {
  const std::string dump = run("cpuid -r 2>/dev/null");
  if (dump.empty()) GTEST_SKIP() << "the cpuid tool is not installed";
  const fs::path base = fs::temp_directory_path() / ("leafscope-live-caches-" + std::to_string(getpid()));
  fs::create_directories(base);
  const fs::path recording = base / "cpuid-r.txt";
  std::ofstream(recording) << dump;
  const auto live = written(base / "live", "");
  const auto replayed = written(base / "replayed", "--replay '" + recording.string() + "'");
  fs::remove_all(base);
  ASSERT_EQ(live.count("_summary.txt"), 1u);
  EXPECT_EQ(live.at("_summary.txt"), replayed.at("_summary.txt"));
  // Package 0's cache block, as the report stores it (UTF-8), from its heading to the topology's.
  auto cache_block = [](const std::string& report) {
    const std::string from = file_bytes("    キャッシュ構成\n", Encoding::utf8);
    const std::string to = file_bytes("    CPUトポロジー\n", Encoding::utf8);
    const std::size_t start = report.find(from), end = report.find(to, start);
    return start == std::string::npos || end == std::string::npos ? std::string() : report.substr(start, end - start);
  };
  const std::string block = cache_block(live.at("_cpuid.txt"));
  EXPECT_GT(block.size(), 100u) << "no cache rows in the report";
  EXPECT_EQ(block, cache_block(replayed.at("_cpuid.txt")));
}

}  // namespace
