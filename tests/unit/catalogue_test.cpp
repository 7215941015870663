// The catalogue of texts: both forms of every text, and the language a run is spoken to in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/text_format.h"
#include "capture/cpu_sys.h"
#include "recording/recorded_machine.h"
#include "report/analysis.h"
#include "report/register_dump.h"
#include "report/summary_line.h"
#include "test_files.h"
#include "tests/unit/japanese_text.h"
#include "ui/console_view.h"

namespace {

// The printf directives of a format in order ("%s", "%llu", "%.8x"); "%%" is none.
std::vector<std::string> directives(const std::string& format) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
      continue;
    }
    const std::size_t end = format.find_first_of("diouxXeEfFgGaAcspn", i + 1);
    found.push_back(format.substr(i, end == std::string::npos ? std::string::npos : end - i + 1));
    if (end == std::string::npos) break;
    i = end;
  }
  return found;
}

TEST(Catalogue, EveryTextHasBothFormsWithTheSameDirectives) {
  ASSERT_FALSE(catalogue().empty());
  for (std::size_t i = 0; i < catalogue().size(); ++i) {
    const CatalogueRow& row = catalogue()[i];
    SCOPED_TRACE(i);
    ASSERT_NE(row.ja, nullptr);
    ASSERT_NE(row.en, nullptr);
    EXPECT_NE(std::string(row.ja), "");
    EXPECT_NE(std::string(row.en), "");
    EXPECT_EQ(directives(row.ja), directives(row.en)) << row.ja << " / " << row.en;
    EXPECT_FALSE(has_japanese(row.en)) << row.en;
    EXPECT_EQ(tr_in(row.id, Lang::ja), row.ja);
    EXPECT_EQ(tr_in(row.id, Lang::en), row.en);
  }
}

TEST(Catalogue, TheDirectiveReaderSeesEveryKind) {
  EXPECT_EQ(directives("a %s b %llu c %.8x d %% e %5d"), (std::vector<std::string>{"%s", "%llu", "%.8x", "%5d"}));
}

TEST(Catalogue, FormatsInTheLanguageAsked) {
  EXPECT_EQ(trf_in(Lang::ja, Text::unreachable_processor, 7u), "プロセッサ 7 に移動できないため、読み取りませんでした");
  EXPECT_EQ(trf_in(Lang::en, Text::not_together, "--encoding", "--compare"), "--encoding cannot be used with --compare");
}

TEST(Catalogue, TheLocaleChoosesJapaneseOnlyForJapaneseAndTheCLocale) {
  struct Case {
    const char *lc_all, *lc_messages, *lang;
    Lang expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, Lang::ja},
      {"", "", "", Lang::ja},
      {nullptr, nullptr, "ja_JP.UTF-8", Lang::ja},
      {nullptr, nullptr, "ja", Lang::ja},
      {nullptr, nullptr, "C", Lang::ja},
      {nullptr, nullptr, "C.UTF-8", Lang::ja},
      {nullptr, nullptr, "POSIX", Lang::ja},
      {nullptr, nullptr, "en_US.UTF-8", Lang::en},
      {nullptr, nullptr, "de_DE.UTF-8", Lang::en},
      {nullptr, nullptr, "Czech", Lang::en},  // begins with C, but is not the C locale
      {"en_US.UTF-8", nullptr, "ja_JP.UTF-8", Lang::en},
      {"", "en_GB.UTF-8", "ja_JP.UTF-8", Lang::en},
      {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", Lang::ja},
      {"C", "en_US.UTF-8", "en_US.UTF-8", Lang::ja},
  };
  for (const Case& c : cases)
    EXPECT_EQ(language_of_locale(c.lc_all, c.lc_messages, c.lang), c.expected)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " " << (c.lang ? c.lang : "-");
}

}  // namespace

namespace {

// Every recorded machine of the corpus in English: the report, the summary file and the console hold
// no Japanese (in-process, so that the whole corpus stays quick under the sanitizers; the pipeline
// test runs the program itself on the project's recordings).
TEST(Catalogue, EnglishHoldsNoJapaneseOnTheCorpus) {
  std::vector<std::filesystem::path> raws = recordings(LEAFSCOPE_FIXTURES);
  const std::vector<std::filesystem::path> own = recordings(std::filesystem::path(LEAFSCOPE_TESTDATA) / "fixtures");
  raws.insert(raws.end(), own.begin(), own.end());
  if (raws.size() < 100) GTEST_SKIP() << "the shared corpus is not at " << LEAFSCOPE_FIXTURES;
  set_languages(Lang::en, Lang::en);
  for (const std::filesystem::path& raw : raws) {
    SCOPED_TRACE(raw.string());
    RecordedMachine machine = RecordedMachine::load(raw.string());
    CPU_SYS sys;
    capture_system(sys, machine);
    std::string report;
    print_dump(sys, report);
    print_analysis(sys, report);
    EXPECT_FALSE(has_japanese(report)) << report;
    const std::string summary = std::string(summary_heading()) + print_summary(*sys.packages()[0]);
    EXPECT_FALSE(has_japanese(summary)) << summary;
    const std::string console = console_view(sys);
    EXPECT_FALSE(has_japanese(console)) << console;
    if (has_japanese(report) || has_japanese(console)) break;  // one machine shows the fault
  }
  set_languages(Lang::ja, Lang::ja);
}

}  // namespace
