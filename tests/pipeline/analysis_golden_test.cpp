// The report the program writes ends with the analysis section: for three recordings the last part of
// the report file is, byte for byte, the reviewed golden in the report's encoding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "base/text_encoding.h"

#include "tests/pipeline/program_run.h"
#include "tests/unit/host_files.h"

namespace fs = std::filesystem;
using namespace program_run;

namespace {

// Runs the program on a recording in a fresh directory and returns the bytes of its one report file.
std::string report_of(const std::string& recording, const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("leafscope-analysis-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string cmd = "cd '" + dir.string() + "' && '" LEAFSCOPE_EXE "' --no-ui --replay '" +
                          std::string(LEAFSCOPE_TESTDATA) + "/fixtures/" + recording + "' >out.txt 2>err.txt";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << slurp(dir / "err.txt");
  std::string report;
  for (const auto& entry : fs::directory_iterator(dir / "cpuid")) {
    const std::string file = entry.path().filename().string();
    if (file.size() > 10 && file.substr(file.size() - 10) == "_cpuid.txt") report = slurp(entry.path());
  }
  fs::remove_all(dir);
  return report;
}

void expect_report_ends_with_golden(const std::string& recording, const std::string& golden) {
  const std::string report = report_of(recording, golden);
  ASSERT_FALSE(report.empty()) << "no report for " << recording;
  const std::string text = slurp(std::string(LEAFSCOPE_TESTDATA) + "/golden/" + golden);
  ASSERT_FALSE(text.empty()) << golden;
  const std::string tail = file_bytes(text, Encoding::utf8, host_files());  // the Linux host's own encoding
  ASSERT_GE(report.size(), tail.size());
  EXPECT_TRUE(report.compare(report.size() - tail.size(), tail.size(), tail) == 0)
      << recording << ": the report does not end with " << golden;
  // The section starts right after the register dump, at its heading.
  const std::string heading = file_bytes("CPUID命令の出力の解析結果\n", Encoding::utf8, host_files());
  EXPECT_EQ(report.find(heading), report.size() - tail.size());
}

TEST(ReportAnalysis, Pentium4EndsWithItsGolden) {
  expect_report_ends_with_golden("libcpuid/intel/ia-32/netburst/intel-pentium-4-cpu-2.80ghz.raw",
                                 "analysis_pentium4_northwood_ht.txt");
}

TEST(ReportAnalysis, Core2TwoPackagesEndsWithItsGolden) {
  expect_report_ends_with_golden("hwloc/Intel-Core-2xXeon-E5345.raw", "analysis_core2_2x_xeon_e5345.txt");
}

TEST(ReportAnalysis, HaswellTwoPackagesEndsWithItsGolden) {
  expect_report_ends_with_golden("hwloc/Intel-Haswell-2xXeon-E5-2680v3.raw", "analysis_haswell_2x_xeon_e5_2680v3.txt");
}

// Three kinds, and the package's own registers from an efficiency core: the report says so.
TEST(ReportAnalysis, MeteorLakeThreeKindsEndsWithItsGolden) {
  expect_report_ends_with_golden("libcpuid/intel/x86-64/redwood-cove/intel-core-ultra-7-155h.raw",
                                 "analysis_meteor_lake_155h_three_kinds.txt");
}

TEST(ReportAnalysis, ThisMachineEndsWithItsGolden) {
  expect_report_ends_with_golden("this-machine/AMD-EPYC-KVM-15cpu.raw", "analysis_amd_epyc_kvm_15cpu.txt");
}

}  // namespace
