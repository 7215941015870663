#include "app/command_line.h"

#include <algorithm>

#include "base/catalogue.h"
#include "leafscope_version.h"  // from the project's version in CMake

// The pieces are joined at compile time, so LEAFSCOPE_VERSION_TEXT has to be a string literal.
const char* const kVersion = "leafscope " LEAFSCOPE_VERSION_TEXT "\n";

namespace {

// A word that is an option rather than an operand ("-" alone names standard input).
bool is_option(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// The refusal of options that do not go together, or empty where they do. `given` holds each option
// once, in the order of the command line.
std::string conflict(const Options& options, const std::vector<std::string>& given, Lang lang) {
  const auto has = [&](const char* name) { return std::find(given.begin(), given.end(), name) != given.end(); };
  const auto together = [lang](const std::string& option, const std::string& mode) {
    return trf_in(lang, Text::not_together, option.c_str(), mode.c_str());
  };
  // --help and --version answer alone (in the language --lang chooses): any other option would do nothing.
  for (const char* mode : {"--help", "--version"})
    if (has(mode))
      for (const std::string& option : given)
        if (option != mode && option != "--lang") return together(option, mode);
  if (!options.compare.empty() && !options.baseline.empty()) return tr_in(Text::compare_and_baseline, lang);
  if ((!options.compare.empty() || !options.baseline.empty()) && !options.replay.empty())
    return tr_in(Text::replay_with_fleet, lang);
  // --side picks a machine of the log --replay reads; --brief shortens the comparison's text.
  if (!options.side.empty() && options.replay.empty()) return tr_in(Text::side_needs_replay, lang);
  if (options.brief && options.compare.empty()) return tr_in(Text::brief_needs_compare, lang);
  if (!options.baseline.empty() && !options.json.empty())
    return tr_in(Text::baseline_with_json, lang);
  // A comparison writes no text file, so an encoding would change nothing.
  if (!options.compare.empty() && options.encoding) return together("--encoding", "--compare");
  return {};
}

// The language of the refusals: that of the first --lang, where it names one, else the shown one.
Lang language_asked(const std::vector<std::string>& args) {
  Lang lang = shown_language();
  for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] == "--lang" && i + 1 < args.size()) return language_named(args[i + 1], lang), lang;
    if (args[i].rfind("--lang=", 0) == 0) return language_named(args[i].substr(7), lang), lang;
  }
  return lang;
}

bool has_empty(const std::vector<std::string>& words) {
  return std::any_of(words.begin(), words.end(), [](const std::string& s) { return s.empty(); });
}

}  // namespace

Options parse_command_line(const std::vector<std::string>& args) {
  Options options;
  const Lang lang = language_asked(args);
  std::vector<std::string> given;            // each option once, as the command line names it
  std::vector<std::string>* list = nullptr;  // the operands of --compare or --baseline, while they last
  std::vector<std::string> baseline;
  bool ended = false;                        // after "--", every word is an operand
  const auto fail = [&](std::string message) {
    options.error = std::move(message);
    return options;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (ended || !is_option(a)) {
      if (list == nullptr) return fail(trf_in(lang, Text::unknown_argument, a.c_str()));
      list->push_back(a);
      continue;
    }
    if (a == "--") {
      ended = true;
      continue;
    }
    // The option's name, without "=VALUE"; -h is --help.
    const std::size_t equals = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
    std::string name = a == "-h" ? "--help" : a.substr(0, equals);
    const bool takes_value =
        name == "--replay" || name == "--side" || name == "--json" || name == "--encoding" || name == "--lang";
    const bool known = takes_value || name == "--compare" || name == "--brief" || name == "--baseline" ||
                       name == "--no-ui" || name == "--help" || name == "--version";
    if (!known || (equals != std::string::npos && !takes_value))
      return fail(trf_in(lang, Text::unknown_argument, a.c_str()));
    if (std::find(given.begin(), given.end(), name) != given.end())
      return fail(trf_in(lang, Text::given_twice, name.c_str()));
    given.push_back(name);
    list = nullptr;
    // The value of "--name=VALUE", else the next word whatever it is.
    std::string value;
    if (takes_value) {
      if (equals != std::string::npos) value = a.substr(equals + 1);
      else if (i + 1 < args.size()) value = args[++i];
    }
    if (name == "--compare") {
      list = &options.compare;
    } else if (name == "--baseline") {
      list = &baseline;
    } else if (name == "--brief") {
      options.brief = true;
    } else if (name == "--no-ui") {
      options.no_ui = true;
    } else if (name == "--help") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--replay") {
      // An empty name is refused: no recording must not become the live processor.
      if (value.empty()) return fail(tr_in(Text::replay_needs_file, lang));
      options.replay = value;
    } else if (name == "--side") {
      if (value != "guest" && value != "host")
        return fail(tr_in(Text::side_values, lang) + (value.empty() ? std::string() : ": " + value));
      options.side = value;
    } else if (name == "--lang") {
      Lang named_lang;
      if (!language_named(value, named_lang))
        return fail(tr_in(Text::lang_values, lang) + (value.empty() ? std::string() : ": " + value));
      options.lang = named_lang;
    } else if (name == "--encoding") {
      options.encoding = encoding_named(value);
      if (!options.encoding)
        return fail(tr_in(Text::encoding_values, lang) +
                    (value.empty() ? std::string() : ": " + value));
    } else {
      // An empty name, in either form, is refused: it would be no JSON at all, silently.
      if (value.empty()) return fail(tr_in(Text::json_needs_file, lang));
      options.json = value;
    }
  }
  const auto named = [&](const char* option) { return std::find(given.begin(), given.end(), option) != given.end(); };
  if (named("--compare") && (options.compare.empty() || options.compare.size() > 2 || has_empty(options.compare)))
    return fail(tr_in(Text::compare_operands, lang));
  if (named("--baseline")) {
    if (baseline.size() < 2 || has_empty(baseline))
      return fail(tr_in(Text::baseline_operands, lang));
    options.baseline = baseline[0];
    options.inputs.assign(baseline.begin() + 1, baseline.end());
  }
  options.error = conflict(options, given, lang);
  // A comparison and a baseline are runs of the command line: they open no dialog.
  if (!options.compare.empty() || !options.baseline.empty()) options.no_ui = true;
  return options;
}
