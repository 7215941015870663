// The JSON read back as the machine it recorded: a run's JSON replays to the same files and the same
// JSON on every recorded machine, an edited register replays as edited, and hostile JSONs are refused
// with the file, the line and the field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <atomic>

#include <unistd.h>

#include "app/startup.h"
#include "capture/cpu_sys.h"
#include "recording/recorded_machine.h"
#include "report/analysis.h"
#include "report/json_output.h"
#include "ui/summary_list.h"
#include "test_files.h"
#include "tests/unit/host_files.h"

namespace fs = std::filesystem;

namespace {

// Every file a run left in `dir` (its cpuid folder and the JSON), by name.
std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = slurp(e.path());
  return files;
}

// The whole run on `machine` in a fresh `dir`, with the JSON as capture.json; `status` is what it
// must end with.
void run(Machine& machine, const fs::path& dir, int status) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  Host host;
  host.files = &host_files();
  host.encoding = Encoding::utf8;
  std::string failures;
  host.out = [](const std::string&) { return true; };
  host.report_failure = [&](const std::string& text) { failures += text + "\n"; };
  Options options;
  options.no_ui = true;
  options.json = "capture.json";
  EXPECT_EQ(run_startup(host, machine, dir, options), status) << failures;
}

// A run on `machine`, then a run on its JSON: both leave the same files, byte for byte.
void replays_alike(Machine& machine, const std::string& name, const std::string& folder = "", int status = 0) {
  const fs::path base = fs::temp_directory_path() / ("leafscope-json-replay-" + std::to_string(::getpid()) + folder);
  run(machine, base / "first", status);
  RecordedMachine replay = RecordedMachine::load((base / "first" / "capture.json").string());
  run(replay, base / "again", status);
  const auto first = files_of(base / "first"), again = files_of(base / "again");
  EXPECT_EQ(first.size(), again.size()) << name;
  for (const auto& [file, bytes] : first) {
    const auto found = again.find(file);
    ASSERT_NE(found, again.end()) << name << ": " << file;
    EXPECT_TRUE(found->second == bytes) << name << ": " << file << " differs after the replay";
  }
  fs::remove_all(base);
}

TEST(JsonReplay, EveryRecordedMachineReplaysToTheSameFilesAndJson) {
  std::vector<fs::path> all;
  for (const char* corpus : {LEAFSCOPE_TESTDATA "/fixtures", LEAFSCOPE_TESTDATA "/crafted", LEAFSCOPE_FIXTURES})
    for (const fs::path& raw : recordings(corpus)) all.push_back(raw);
  // A few machines at once, each run in a folder of its own.
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (std::size_t i; (i = next++) < all.size();) {
        RecordedMachine machine = RecordedMachine::load(all[i].string());
        replays_alike(machine, all[i].string(), "-" + std::to_string(t));
      }
    });
  for (std::thread& t : threads) t.join();
  if (!fs::is_directory(LEAFSCOPE_FIXTURES)) GTEST_SKIP() << "no recordings at " LEAFSCOPE_FIXTURES;
}

// A machine whose processor 1 cannot be reached: the JSON names it unreachable, and its replay too.
class WithoutProcessor1 : public Machine {
 public:
  explicit WithoutProcessor1(Machine& m) : m_(m) {}
  unsigned processor_count() const override { return m_.processor_count(); }
  bool run_on(unsigned processor) override { return processor != 1 && m_.run_on(processor); }
  REG32 cpuid(uint32_t leaf, uint32_t sub) override { return m_.cpuid(leaf, sub); }

 private:
  Machine& m_;
};

TEST(JsonReplay, AnUnreachableProcessorStaysUnreachable) {
  RecordedMachine recorded = RecordedMachine::load(LEAFSCOPE_TESTDATA "/fixtures/hwloc/Intel-Core-2xXeon-E5345.raw");
  WithoutProcessor1 machine(recorded);
  replays_alike(machine, "without processor 1", "", kUnreachableStatus);
  CPU_SYS sys;
  capture_system(sys, machine);
  RecordedMachine replay = RecordedMachine::parse(json_output(sys, {}), "capture.json");
  CPU_SYS again;
  capture_system(again, replay);
  EXPECT_EQ(again.unreachable, std::vector<unsigned>{1});
  EXPECT_EQ(again.cpuMax, sys.cpuMax);
}

TEST(JsonReplay, AnEditedRegisterReplaysAsEdited) {
  RecordedMachine recorded = RecordedMachine::load(LEAFSCOPE_TESTDATA "/fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw");
  CPU_SYS sys;
  capture_system(sys, recorded);
  std::string json = json_output(sys, {});
  // The first four brand bytes of package 1 ("Inte"), in the package's leaves and in its one kind's,
  // which are the same processor's: no processor's scan reads them.
  std::size_t at = json.find("\"index\": 1");
  for (int copy = 0; copy < 2; ++copy) {
    at = json.find("\"leaf\": \"0x80000002\"", at);
    ASSERT_NE(at, std::string::npos) << copy;
    at = json.find("\"eax\": \"0x", at) + 10;
    json.replace(at, 8, "6c6c6548");  // "Hell"
  }
  RecordedMachine replay = RecordedMachine::parse(json, "edited.json");
  CPU_SYS again;
  capture_system(again, replay);
  ASSERT_EQ(again.pkgMax, 2u);
  EXPECT_EQ(again.pkg[0]->brand(), sys.pkg[0]->brand());
  EXPECT_EQ(again.pkg[1]->brand(), "Hell" + sys.pkg[1]->brand().substr(4));
}

// The smallest JSON the replay takes: one processor with leaf 0, one package of one kind.
const char* const kSmall = R"({
  "format": "leafscope/1",
  "processors": [
    {"number": 0, "package": 0, "core": 0, "thread": 0, "leaves": [
      {"leaf": "0x00000000", "subleaf": "0x00000000", "eax": "0x00000001", "ebx": "0x756e6547", "ecx": "0x6c65746e", "edx": "0x49656e69"}
    ]}
  ],
  "unreachable": [],
  "packages": [
    {"leaves": [
      {"leaf": "0x00000001", "subleaf": "0x00000000", "eax": "0x000906ea", "ebx": "0x00000800", "ecx": "0x00000000", "edx": "0x00000000"}
    ], "kinds": [{"processors": [0], "leaves": []}]}
  ]
}
)";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(JsonReplay, TheSmallestJsonIsAMachine) {
  RecordedMachine machine = RecordedMachine::parse(kSmall, "small.json");
  ASSERT_EQ(machine.processor_count(), 1u);
  EXPECT_EQ(machine.answer(0, 1, 0).eax, 0x000906EAu);
  EXPECT_EQ(machine.answer(0, 0, 0).ebx, 0x756E6547u);

  // System numbers: one the JSON does not name is a gap, one it names unreachable is there but
  // cannot be reached.
  const std::string numbered = replaced(replaced(replaced(kSmall, "\"number\": 0", "\"number\": 2"), "\"processors\": [0]",
                                                 "\"processors\": [2]"),
                                        "\"unreachable\": []", "\"unreachable\": [1]");
  RecordedMachine gaps = RecordedMachine::parse(numbered, "numbered.json");
  ASSERT_EQ(gaps.processor_count(), 3u);
  EXPECT_FALSE(gaps.present(0));
  EXPECT_TRUE(gaps.present(1));
  EXPECT_FALSE(gaps.run_on(1));
  EXPECT_TRUE(gaps.run_on(2));
  EXPECT_EQ(gaps.cpuid(1, 0).eax, 0x000906EAu);

  // Parts no field names are passed over, whatever they hold; a key twice there is no refusal.
  const std::string padded = replaced(kSmall, "\"unreachable\": [],",
                                      "\"unreachable\": [], \"padding\": [{}, [[{\"format\": 1, \"format\": 2}]], \"x\"],");
  EXPECT_EQ(RecordedMachine::parse(padded, "padded.json").answer(0, 1, 0).eax, 0x000906EAu);
}


TEST(JsonReplay, HostileJsonsAreRefusedWithTheLineAndTheField) {
  std::string many = "[";
  for (int n = 1; n <= 65536; ++n) many += std::to_string(n) + (n < 65536 ? "," : "]");
  struct Case {
    const char* name;
    std::string text;
    std::string where;  // "small.json:LINE: " and what follows
  };
  const std::string row0 = R"({"leaf": "0x00000000", "subleaf": "0x00000000", "eax": "0x00000001")";
  const Case cases[] = {
      {"a number as text", replaced(kSmall, "\"number\": 0", "\"number\": \"0\""), "small.json:4: /processors/0/number: "},
      {"a huge number", replaced(kSmall, "\"core\": 0", "\"core\": 99999999999999999999999"), "small.json:4: /processors/0/core: "},
      {"a processor number past the limit", replaced(kSmall, "\"number\": 0", "\"number\": 65536"),
       "small.json:4: /processors/0/number: 大きすぎます"},
      {"a number past a double", replaced(kSmall, "\"core\": 0", "\"core\": 1e999"), "small.json:4: JSON として読めません"},
      {"a negative thread", replaced(kSmall, "\"thread\": 0", "\"thread\": -1"), "small.json:4: /processors/0/thread: "},
      {"too many processors", replaced(kSmall, "\"unreachable\": []", "\"unreachable\": " + many),
       "small.json:3: /processors: プロセッサが多すぎます"},
      {"a row stated twice with two values",
       replaced(kSmall, R"("leaves": [
      {"leaf": "0x00000001")", "\"leaves\": [\n      " + row0 + R"(, "ebx": "0x00000000", "ecx": "0x00000000", "edx": "0x00000000"},
      {"leaf": "0x00000001")"),
       "small.json:11: /packages/0/leaves/0: リーフ 0x0 サブリーフ 0x0 がプロセッサ 0 に違う値で 2 度あります（最初は /processors/0/leaves/0）"},
      {"no format", replaced(kSmall, "\"format\": \"leafscope/1\",", ""), "small.json:1: /: \"format\" がありません"},
      {"another format", replaced(kSmall, "leafscope/1", "leafscope/2"), "small.json:2: /format: "},
      {"deep nesting", replaced(kSmall, "\"unreachable\": []", "\"unreachable\": " + std::string(40, '[') + std::string(40, ']')),
       "small.json:8: 入れ子が深すぎます"},
      {"no JSON", replaced(kSmall, "\"unreachable\": [],", "\"unreachable\": [],,"), "small.json:8: JSON として読めません"},
      {"a register of seven digits", replaced(kSmall, "\"0x000906ea\"", "\"0x906ea\""), "small.json:11: /packages/0/leaves/0/eax: "},
      {"a row with a seventh key", replaced(kSmall, "\"edx\": \"0x49656e69\"", "\"edx\": \"0x49656e69\", \"esi\": 1"),
       "small.json:5: /processors/0/leaves/0: "},
      {"a processor twice", replaced(kSmall, "\"unreachable\": []", "\"unreachable\": [0]"),
       "small.json:8: /unreachable/0: プロセッサ 0 が 2 度目です（最初は /processors/0/number）"},
      {"a processor without rows", replaced(kSmall, row0 + R"(, "ebx": "0x756e6547", "ecx": "0x6c65746e", "edx": "0x49656e69"})", ""),
       "small.json:4: /processors/0/leaves: プロセッサのレジスタの行がありません"},
      {"a kind of another package's processor", replaced(kSmall, "\"processors\": [0]", "\"processors\": [7]"),
       "small.json:12: /packages/0/kinds/0/processors/0: "},
      {"a package without processors", replaced(kSmall, "\"package\": 0", "\"package\": 1"), "small.json:4: /processors/0/package: "},
      {"no packages", replaced(kSmall, "\"packages\": [", "\"packages\": [], \"left\": ["),
       "small.json:9: /packages: パッケージの記録がありません"},
      {"a NUL after the text", kSmall + std::string("\0{}", 3), "small.json:15: NUL バイトがあります"},
      {"a NUL in a string", replaced(kSmall, "leafscope/1", std::string("leafscope/1\0", 12)), "small.json:2: NUL バイトがあります"},
      {"the format twice", replaced(kSmall, "\"format\": \"leafscope/1\",", "\"format\": \"leafscope/1\", \"format\": \"x\","),
       "small.json:2: /: キー \"format\" が 2 度あります"},
      {"a number twice", replaced(kSmall, "\"number\": 0", "\"number\": 0, \"number\": 1"),
       "small.json:4: /processors/0: キー \"number\" が 2 度あります"},
      {"a register twice", replaced(kSmall, "\"eax\": \"0x000906ea\"", "\"eax\": \"0x000906ea\", \"eax\": \"0x000906eb\""),
       "small.json:11: /packages/0/leaves/0: キー \"eax\" が 2 度あります"},
      {"a byte that is no UTF-8", replaced(kSmall, "\"unreachable\": []", "\"unreachable\": [\xFF]"),
       "small.json:8: JSON として読めません"},
      {"a microcode of seven digits", replaced(kSmall, "\"kinds\"", "\"microcode\": \"0x00000f4\", \"kinds\""),
       "small.json:12: /packages/0/microcode: "},
      {"a microcode as a number", replaced(kSmall, "\"kinds\"", "\"microcode\": 244, \"kinds\""),
       "small.json:12: /packages/0/microcode: "},
      {"an XSAVE state as a number", replaced(kSmall, "\"unreachable\": [],", "\"unreachable\": [], \"os\": {\"xstate_features\": 7},"),
       "small.json:8: /os/xstate_features: "},
      {"an XCR0 of eight digits", replaced(kSmall, "\"unreachable\": [],", "\"unreachable\": [], \"os\": {\"xcr0\": \"0x00000207\"},"),
       "small.json:8: /os/xcr0: "},
  };
  for (const Case& c : cases) {
    try {
      RecordedMachine::parse(c.text, "small.json");
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const RecordingError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("記録を読み取れません: " + c.where), std::string::npos) << c.name << ": " << message;
      EXPECT_EQ(message.find_first_of("\xFF\xC3"), std::string::npos) << c.name << ": bytes that are no UTF-8 are shown escaped";
    }
  }
}

// What a Windows run's system said of its XSAVE state, beside XCR0, is kept by the replay and shown
// beside it; a JSON without it shows no line.
TEST(JsonReplay, TheSystemsXstateIsKeptBesideXcr0) {
  const std::string with = replaced(kSmall, "\"unreachable\": [],",
                                    "\"unreachable\": [], \"os\": {\"xcr0\": \"0x0000000000000007\", \"x86_64_level\": null, "
                                    "\"xstate_features\": \"0x0000000000000807\"},");
  for (const std::string& text : {with, std::string(kSmall)}) {
    const bool held = text == with;
    RecordedMachine machine = RecordedMachine::parse(text, "small.json");
    CPU_SYS sys;
    capture_system(sys, machine);
    EXPECT_EQ(sys.os_xstate, held ? std::optional<uint64_t>(0x807) : std::nullopt);
    std::string report;
    print_analysis(sys, report);
    EXPECT_EQ(report.find("\tGetEnabledXStateFeatures\t0x0000000000000807 (x87 SSE AVX CET_U)\n") != std::string::npos, held);
    const std::string json = json_output(sys, {});
    EXPECT_NE(json.find(held ? "\"xstate_features\": \"0x0000000000000807\"" : "\"xstate_features\": null"), std::string::npos);
  }
}

// A package's microcode revision, where the JSON holds one, is what the replay gives each of the
// package's processors, and the report, the summary list and the JSON show it; without it (a dump's
// replay, older JSON, null) they are as before.
TEST(JsonReplay, TheMicrocodeIsKeptPerPackageAndShownOnlyWhereKnown) {
  RecordedMachine recorded = RecordedMachine::load(LEAFSCOPE_TESTDATA "/fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw");
  CPU_SYS sys;
  capture_system(sys, recorded);
  ASSERT_EQ(sys.pkgMax, 2u);
  const std::string plain = json_output(sys, {});
  EXPECT_NE(plain.find("\"microcode\": null"), std::string::npos);
  sys.pkg[0]->microcode = 0x05003006u;
  sys.pkg[1]->microcode = 0xa0000001u;
  RecordedMachine replay = RecordedMachine::parse(json_output(sys, {}), "capture.json");
  CPU_SYS again;
  capture_system(again, replay);
  ASSERT_EQ(again.pkgMax, 2u);
  EXPECT_EQ(again.pkg[0]->microcode, 0x05003006u);
  EXPECT_EQ(again.pkg[1]->microcode, 0xa0000001u);
  for (const std::unique_ptr<CPU_PKG>& pkg : again.pkg)
    for (uint32_t j = 0; j < pkg->threadMax; ++j)
      EXPECT_EQ(replay.microcode(static_cast<unsigned>(pkg->threadvec[j])), pkg->microcode) << "thread " << j;

  struct Case {
    std::string json;
    std::optional<std::string> shown;  // the revision as each output writes it; none: no trace of it
  };
  const Case cases[] = {
      {replaced(kSmall, "\"kinds\"", "\"microcode\": \"0x000000F4\", \"kinds\""), "0x000000f4"},
      {replaced(kSmall, "\"kinds\"", "\"microcode\": null, \"kinds\""), std::nullopt},
      {kSmall, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown.value_or("none"));
    RecordedMachine machine = RecordedMachine::parse(c.json, "small.json");
    CPU_SYS small;
    capture_system(small, machine);
    ASSERT_EQ(small.pkgMax, 1u);
    std::string report;
    print_analysis(small, report);
    const std::string cell = summary_list(small).cells[0][10];
    const std::string json = json_output(small, {});
    if (c.shown) {
      EXPECT_NE(report.find("\n\tマイクロコード\t" + *c.shown + "\n"), std::string::npos) << report;
      EXPECT_EQ(cell.substr(cell.rfind(" / ")), " / マイクロコード " + *c.shown);
      EXPECT_NE(json.find("\"microcode\": \"" + *c.shown + "\""), std::string::npos);
    } else {
      EXPECT_EQ(report.find("マイクロコード"), std::string::npos);
      EXPECT_EQ(cell.find("マイクロコード"), std::string::npos);
      EXPECT_NE(json.find("\"microcode\": null"), std::string::npos);
    }
  }
}

}  // namespace
