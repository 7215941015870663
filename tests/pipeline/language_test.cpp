// The language of a run: --lang chooses everything; without it the locale chooses what a person
// reads, and the files stay Japanese.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/text_format.h"
#include "tests/pipeline/program_run.h"
#include "tests/unit/japanese_text.h"

namespace fs = std::filesystem;
using namespace program_run;

namespace {

const std::string kRecording = LEAFSCOPE_TESTDATA "/fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw";

TEST(Language, TheLocaleOrLangChoosesWhatIsSaid) {
  const fs::path dir = fresh_dir("language");
  struct Case {
    std::string env;   // the locale variables, "-u NAME" unsets
    std::string args;
    std::string said;  // the start of what stdout or stderr says
  };
  const std::string ja_help = "使い方: leafscope", en_help = "Usage: leafscope";
  const Case cases[] = {
      {"-u LC_ALL -u LC_MESSAGES -u LANG", "--help", ja_help},
      {"-u LC_ALL -u LC_MESSAGES LANG=C", "--help", ja_help},
      {"-u LC_ALL -u LC_MESSAGES LANG=POSIX", "--help", ja_help},
      {"-u LC_ALL -u LC_MESSAGES LANG=ja_JP.UTF-8", "--help", ja_help},
      {"-u LC_ALL -u LC_MESSAGES LANG=en_US.UTF-8", "--help", en_help},
      {"-u LC_ALL LC_MESSAGES=fr_FR.UTF-8 LANG=ja_JP.UTF-8", "--help", en_help},
      {"LC_ALL=ja_JP.UTF-8 LANG=en_US.UTF-8", "--help", ja_help},
      {"LC_ALL=en_US.UTF-8", "--lang ja --help", ja_help},
      {"LC_ALL=ja_JP.UTF-8", "--help --lang=en", en_help},
      {"LC_ALL=en_US.UTF-8", "--bogus", "leafscope: unrecognized argument: --bogus\nTry 'leafscope --help'"},
      {"LC_ALL=C", "--lang en --no-ui --no-ui", "leafscope: --no-ui may be given only once\n"},
      {"LC_ALL=C", "--no-ui --lang fr", "leafscope: --lang には ja か en を指定してください: fr\n"},
      {"LC_ALL=C", "--lang en --lang ja", "leafscope: --lang may be given only once"},
      {"LC_ALL=en_US.UTF-8", "--side host", "leafscope: --side applies only to a log read with --replay"},
      {"LC_ALL=en_US.UTF-8", "--replay x.raw --brief", "leafscope: --brief applies only with --compare\nTry 'leafscope --help'"},
      {"LC_ALL=en_US.UTF-8", "--no-ui --replay missing.raw", "leafscope: cannot open the recording: missing.raw: no such file\n"},
      {"LC_ALL=C", "--lang en --no-ui --replay - < /dev/null", "leafscope: cannot read the recording: standard input:1: the recording is empty\n"},
      {"LC_ALL=C", "--no-ui --replay - < /dev/null", "leafscope: 記録を読み取れません: 標準入力:1: 記録が空です\n"},
  };
  for (const Case& c : cases) {
    const std::string cmd = "cd '" + dir.string() + "' && env " + c.env + " '" LEAFSCOPE_EXE "' " + c.args +
                            " >out.txt 2>err.txt";
    const int status = status_of(std::system(cmd.c_str()));
    const std::string said = slurp(dir / (status == 0 ? "out.txt" : "err.txt"));
    EXPECT_EQ(said.substr(0, c.said.size()), c.said) << c.env << " " << c.args << ": " << said;
  }
  // A file that cannot be written is said with the system's reason in the same language.
  const std::string unwritable = "cd '" + dir.string() + "' && env LC_ALL=C '" LEAFSCOPE_EXE "' --lang en --no-ui --replay '" +
                                 kRecording + "' --json nowhere/x.json >out.txt 2>err.txt";
  EXPECT_EQ(status_of(std::system(unwritable.c_str())), 1);
  const std::string reason = slurp(dir / "err.txt");
  EXPECT_NE(reason.find("nowhere/x.json"), std::string::npos) << reason;
  EXPECT_NE(reason.find("no such directory"), std::string::npos) << reason;
  EXPECT_FALSE(has_japanese(reason)) << reason;
  // The Japanese help says in English how to get English.
  const RunResult ja = run_in(dir, "--help");
  EXPECT_NE(ja.out.find("\nFor English, run leafscope --lang en --help"), std::string::npos) << ja.out;
}

// Without --lang the files are Japanese whatever the locale.
TEST(Language, TheLocaleLeavesTheFilesJapanese) {
  std::map<std::string, std::string> files[2];
  const char* envs[] = {"LC_ALL=C", "LC_ALL=en_US.UTF-8"};
  for (int i = 0; i < 2; ++i) {
    const fs::path dir = fresh_dir(std::string("language-files-") + std::to_string(i));
    const std::string cmd = "cd '" + dir.string() + "' && env " + envs[i] + " '" LEAFSCOPE_EXE "' --no-ui --replay '" +
                            kRecording + "' >out.txt 2>err.txt";
    ASSERT_EQ(status_of(std::system(cmd.c_str())), 0) << slurp(dir / "err.txt");
    files[i] = written(dir);
  }
  EXPECT_EQ(files[0].size(), 3u);
  EXPECT_TRUE(files[0] == files[1]);
}

// The comparison's JSON, "this machine" included, whatever the language.
TEST(Language, TheComparisonsJsonIsTheSameInEveryLanguage) {
  const fs::path dir = fresh_dir("language-compare");
  std::string first;
  for (const auto& [env, lang] : {std::pair{"LC_ALL=C", ""}, {"LC_ALL=en_US.UTF-8", ""}, {"LC_ALL=C", "--lang en"}}) {
    const std::string cmd = "cd '" + dir.string() + "' && env " + env + " '" LEAFSCOPE_EXE "' " + lang + " --compare '" +
                            kRecording + "' --json - >out.txt 2>err.txt";
    const int status = status_of(std::system(cmd.c_str()));
    EXPECT_TRUE(status == 0 || status == 1) << env << " " << lang << ": " << slurp(dir / "err.txt");
    const std::string json = slurp(dir / "out.txt");
    EXPECT_NE(json.find("\"format\": \"leafscope-compare/2\""), std::string::npos) << env << " " << lang;
    if (first.empty()) first = json;
    EXPECT_TRUE(json == first) << env << " " << lang << ": the JSON differs";
  }
}

// The comparison's text in English, its labels and value words included, over pairs that differ in
// vendor, kinds, packages and leaves; the differences it counts are those of the Japanese text.
TEST(Language, TheComparisonInEnglishHoldsNoJapanese) {
  const std::string fixtures = LEAFSCOPE_TESTDATA "/fixtures/";
  const std::pair<std::string, std::string> pairs[] = {
      {"hwloc/Intel-Haswell-2xXeon-E5-2680v3.raw", "hwloc/AMD-19h-Zen4-2xEpyc-9654.raw"},
      {"hwloc/Intel-RaptorLake-Corei7-1370P.raw", "hwloc/Intel-CascadeLake-2xXeon6230.raw"},
      {"libcpuid/intel/ia-32/p6/intel-pentium-iii-katmai.test", "this-machine/AMD-EPYC-KVM-15cpu.raw"},
  };
  const fs::path dir = fresh_dir("language-compare-text");
  // The count of differences, the digits of the last line.
  const auto count_of = [](const std::string& text) {
    std::string digits;
    for (std::size_t at = text.rfind('\n', text.size() - 2) + 1; at < text.size(); ++at)
      if (text[at] >= '0' && text[at] <= '9') digits += text[at];
    return digits;
  };
  for (const auto& [a, b] : pairs) {
    SCOPED_TRACE(a + " against " + b);
    std::map<std::string, std::string> said;
    for (const auto& [env, lang] : {std::pair{"LC_ALL=C", " --lang en"}, {"LC_ALL=en_US.UTF-8", ""}, {"LC_ALL=C", " --lang ja"}}) {
      for (const std::string brief : {"", " --brief"}) {
        const std::string run = std::string(env) + lang + brief;
        const std::string cmd = "cd '" + dir.string() + "' && env " + env + " '" LEAFSCOPE_EXE "'" + lang + " --compare '" +
                                fixtures + a + "' '" + fixtures + b + "'" + brief + " >out.txt 2>err.txt";
        EXPECT_EQ(status_of(std::system(cmd.c_str())), 1) << run << ": " << slurp(dir / "err.txt");
        said[run] = slurp(dir / "out.txt");
        if (std::string(lang) != " --lang ja") {
          EXPECT_FALSE(has_japanese(said[run])) << run << ":\n" << said[run];
        }
      }
    }
    const std::string& english = said.at("LC_ALL=C --lang en");
    EXPECT_NE(english.find("\n  Name\n"), std::string::npos) << english;
    EXPECT_EQ(english, said.at("LC_ALL=en_US.UTF-8"));
    EXPECT_EQ(said.at("LC_ALL=C --lang en --brief"), said.at("LC_ALL=en_US.UTF-8 --brief"));
    EXPECT_NE(count_of(english), "");
    EXPECT_EQ(count_of(english), count_of(said.at("LC_ALL=C --lang ja")));
  }
}

// Every recording of the project, in each of its forms (the unit tests walk the whole corpus in
// process): with --lang en the console, the report, the summary and the headers hold no Japanese, and
// the JSON is that of --lang ja; with an English locale and no --lang the console holds none and the
// files are those of --lang ja.
TEST(Language, EnglishHoldsNoJapaneseOnEveryRecording) {
  std::vector<fs::path> recordings;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(LEAFSCOPE_TESTDATA) / "fixtures"))
    if (e.path().extension() == ".raw" || e.path().extension() == ".test") recordings.push_back(e.path());
  const fs::path dir = fresh_dir("language-corpus");
  const auto run = [&](const std::string& env, const std::string& args, const fs::path& recording) {
    fs::remove_all(dir / "cpuid");
    const std::string cmd = "cd '" + dir.string() + "' && env " + env + " '" LEAFSCOPE_EXE "' " + args +
                            " --replay '" + recording.string() + "' --json j.json >out.txt 2>err.txt";
    const int status = status_of(std::system(cmd.c_str()));
    std::map<std::string, std::string> files = written(dir);
    files["stdout"] = slurp(dir / "out.txt");
    files["stderr"] = slurp(dir / "err.txt");
    files["status"] = std::to_string(status);
    files["json"] = slurp(dir / "j.json");
    return files;
  };
  int checked = 0;
  for (const fs::path& recording : recordings) {
    SCOPED_TRACE(recording.string());
    const auto english = run("LC_ALL=C", "--lang en", recording);
    ASSERT_EQ(english.at("status"), "0") << english.at("stderr");
    for (const auto& [name, text] : english) EXPECT_FALSE(has_japanese(text)) << name;
    const auto japanese = run("LC_ALL=C", "--lang ja --no-ui", recording);
    const auto locale = run("LC_ALL=en_US.UTF-8", "", recording);
    EXPECT_FALSE(has_japanese(locale.at("stdout")));
    EXPECT_EQ(english.at("json"), japanese.at("json")) << "the JSON is the same in every language";
    for (const auto& [name, text] : japanese) {
      if (name != "stdout" && name != "stderr") {
        EXPECT_EQ(locale.at(name), text) << name;
      }
    }
    ++checked;
  }
  EXPECT_GT(checked, 40);
}

}  // namespace
