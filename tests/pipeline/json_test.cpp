// --json: where the JSON goes, what stands beside it, and how a failure to write it is reported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/pipeline/program_run.h"

namespace fs = std::filesystem;
using namespace program_run;

namespace {

// Runs the program in `dir` on the two-package Cascade Lake, stdout to `stdout_to`.
RunResult run_on_cascade_lake(const fs::path& dir, const std::string& args, const std::string& stdout_to = "out.txt") {
  return run_in(dir, "--replay '" LEAFSCOPE_TESTDATA "/fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw' " + args,
                stdout_to);
}

const char* const kReport = "cpuid/Xeon_Gold_6230_2100MHz__2_cpuid.txt";
const char* const kSummary = "cpuid/Xeon_Gold_6230_2100MHz_summary.txt";
const char* const kHeader = "cpuid/Xeon_Gold_6230_2100MHz_emu.h";

TEST(Json, StandardOutputCarriesTheJsonAlone) {
  struct Case {
    std::string args;
    std::string err;  // a part of stderr; empty: stderr stays empty
  };
  // Without --no-ui the console view still appears, on stderr.
  const Case cases[] = {{"--no-ui --json -", ""}, {"--json -", "ソケット1"}};
  for (const Case& c : cases) {
    const fs::path dir = fresh_dir("json-stdout");
    const RunResult r = run_on_cascade_lake(dir, c.args);
    ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
    nlohmann::json json;
    ASSERT_NO_THROW(json = nlohmann::json::parse(r.out)) << c.args << ": " << r.out.substr(0, 200);
    const nlohmann::json files = {
        {"report", kReport}, {"summary", kSummary}, {"headers", nlohmann::json::array({kHeader})}};
    EXPECT_EQ(json["files"], files) << c.args;
    EXPECT_EQ(json["packages"].size(), 2u) << c.args;
    EXPECT_TRUE(fs::is_regular_file(dir / kReport)) << c.args;
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "") << c.args;
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
    }
  }
}

TEST(Json, AFileIsAnnouncedWithTheOthers) {
  const fs::path dir = fresh_dir("json-file");
  const RunResult r = run_on_cascade_lake(dir, "--no-ui --json=capture.json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find((dir / "capture.json").string() + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(nlohmann::json::parse(slurp(dir / "capture.json"))["format"], "leafscope/1");
}

TEST(Json, AFailureIsReportedAndEveryOtherFileIsStillWritten) {
  struct Case {
    std::string name;
    std::string blocked;  // a directory made where this file goes, so that it cannot be (empty: none)
    std::string args;
    std::string stdout_to;
    std::string err;                // a part of what stderr says
    const char* json_file;          // where the JSON should still be, or null
    nlohmann::json headers;         // "files"/"headers" in that JSON
  };
  const Case cases[] = {
      {"json", "capture.json", "--no-ui --json capture.json", "out.txt", "capture.json", nullptr, nullptr},
      {"header", kHeader, "--no-ui --json capture.json", "out.txt", "_emu.h", "capture.json", nlohmann::json::array()},
      {"stdout", "", "--no-ui --json -", "/dev/full", "標準出力", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const fs::path dir = fresh_dir(c.name);
    if (!c.blocked.empty()) fs::create_directories(dir / c.blocked);
    const RunResult r = run_on_cascade_lake(dir, c.args, c.stdout_to);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir / kReport)) << c.name;
    EXPECT_TRUE(fs::is_regular_file(dir / kSummary)) << c.name;
    if (c.json_file != nullptr) {
      const nlohmann::json json = nlohmann::json::parse(slurp(dir / c.json_file));
      EXPECT_EQ(json["files"]["headers"], c.headers) << c.name;
      EXPECT_EQ(json["files"]["report"], kReport) << c.name;
    }
  }
}

// A JSON name that lands on a file of the run's own is refused before anything is written, however it
// is spelt; a link at the JSON's name is the JSON's to replace, whatever it points at.
TEST(Json, ANameThatLandsOnTheRunsOwnFileIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::string name;
    std::string json;  // relative to the run's directory; "@" stands for that directory
    int status;
  };
  const Case cases[] = {
      {"report", kReport, 2},
      {"summary_roundabout", "./cpuid/../cpuid//Xeon_Gold_6230_2100MHz_summary.txt", 2},
      {"header_absolute", std::string("@/") + kHeader, 2},
      {"header_through_a_linked_folder", "alias/Xeon_Gold_6230_2100MHz_emu.h", 2},
      {"a_link_at_the_json_name", "link.json", 0},
      {"beside_them", "cpuid/capture.json", 0},
  };
  for (const Case& c : cases) {
    const fs::path dir = fresh_dir("json-own-" + c.name);
    fs::create_directory(dir / "cpuid");
    for (const char* name : {kReport, kSummary, kHeader}) std::ofstream(dir / name) << "earlier";
    fs::create_directory_symlink("cpuid", dir / "alias");
    fs::create_symlink(kReport, dir / "link.json");
    std::string json = c.json;
    if (json.starts_with("@")) json = dir.string() + json.substr(1);
    const RunResult r = run_on_cascade_lake(dir, "--no-ui --json '" + json + "'");
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    for (const char* name : {kReport, kSummary, kHeader}) {
      const std::string text = slurp(dir / name);
      if (c.status == 0) EXPECT_NE(text, "earlier") << c.name << ": " << name;
      else EXPECT_EQ(text, "earlier") << c.name << ": " << name;
    }
    if (c.status == 2) {
      EXPECT_NE(r.err.find("--json"), std::string::npos) << c.name << ": " << r.err;
      EXPECT_EQ(r.out, "") << c.name;
    } else {
      EXPECT_EQ(nlohmann::json::parse(slurp(dir / json))["format"], "leafscope/1") << c.name;
    }
  }
}

TEST(Json, WithoutTheOutputDirectoryTheJsonStillComesAndNamesNoFile) {
  const fs::path dir = fresh_dir("json-nodir");
  std::ofstream(dir / "cpuid") << "a file where the directory should be";
  const RunResult r = run_on_cascade_lake(dir, "--no-ui --json capture.json");
  EXPECT_EQ(r.status, 1);
  const nlohmann::json files = {{"report", nullptr}, {"summary", nullptr}, {"headers", nlohmann::json::array()}};
  EXPECT_EQ(nlohmann::json::parse(slurp(dir / "capture.json"))["files"], files);
}

}  // namespace
