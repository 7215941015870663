#include "app/command_line.h"

#include <algorithm>

#include "leafscope_version.h"  // from the project's version in CMake

const char* const kUsage =
    "使い方: leafscope [--replay FILE] [--json FILE] [--encoding ENC] [--no-ui]\n"
    "        leafscope --compare A [B] [--json FILE]\n"
    "        leafscope --baseline OUT A B ... [--encoding ENC]\n"
    "  --replay FILE  このマシンのプロセッサの代わりに記録を読み取る（cpuid -r、CPU 情報ツールの\n"
    "                 テキストダンプ、libcpuid の raw 形式、hwloc-gather-cpuid のフォルダー）。\n"
    "                 - は標準入力 (フォルダー以外の形式、ファイルと同じ大きさまで)\n"
    "  --json FILE    読み取った内容を JSON (UTF-8) で FILE にも書き出す (- は標準出力)\n"
    "  --encoding ENC レポート、サマリー、エミュレーション用ヘッダーの文字コード: utf-8 (BOM なし、LF)、\n"
    "                 utf-16 (BOM 付き、CR LF)、cp932 (CR LF)。既定は Linux 版が utf-8、\n"
    "                 leafscope.exe が utf-16、leafscope-mbcs.exe が cp932 (JSON は常に UTF-8)\n"
    "  --compare A [B] 記録 A と B (B がなければ、このマシンと A) の違いを表示する\n"
    "  --baseline OUT A B ...\n"
    "                 すべての入力 (記録か、記録を入れたフォルダー) が満たすプロセッサを OUT.raw、\n"
    "                 OUT.json と cpuid/ のファイルに書き出す\n"
    "  --no-ui        ファイルを書き出したら、ダイアログを表示せずに終了する\n"
    "  -h, --help     この説明を表示する\n"
    "  --version      版数を表示する\n"
    "  --             これより後の引数はすべて記録とする (- で始まる名前も)\n"
    "終了コード:\n"
    "  読み取り  0 成功、1 ファイルか標準出力に書き込めないか記録を読み取れない、\n"
    "            2 使い方の誤り、3 ファイルは書き出したが読み取れないプロセッサがあった\n"
    "  --compare 0 同じ、1 違う、2 使い方の誤りか、読み取りや書き出しの失敗\n"
    "  --baseline 0 すべてを使えた、1 読み取れない記録を除いた、2 使い方の誤りか、基準を作れない\n"
    "  --help、--version 0 成功、1 標準出力に書き込めない\n";

const char* const kUsageHint = "詳しくは leafscope --help を実行してください";

const char* const kVersion = "leafscope " LEAFSCOPE_VERSION_TEXT "\n";

namespace {

// A word that is an option rather than an operand ("-" alone names standard input).
bool is_option(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// The refusal of options that do not go together, or empty where they do. `given` holds each option
// once, in the order of the command line.
std::string conflict(const Options& options, const std::vector<std::string>& given) {
  const auto has = [&](const char* name) { return std::find(given.begin(), given.end(), name) != given.end(); };
  const auto together = [](const std::string& option, const std::string& mode) {
    return option + " は " + mode + " と同時に指定できません";
  };
  // --help and --version answer alone: any other option would do nothing.
  for (const char* mode : {"--help", "--version"})
    if (has(mode))
      for (const std::string& option : given)
        if (option != mode) return together(option, mode);
  if (!options.compare.empty() && !options.baseline.empty()) return "--compare と --baseline は同時に指定できません";
  if ((!options.compare.empty() || !options.baseline.empty()) && !options.replay.empty())
    return "--replay は --compare、--baseline と同時に指定できません (記録はそれぞれの引数に指定してください)";
  if (!options.baseline.empty() && !options.json.empty())
    return "--baseline は JSON を OUT.json に書き出すため、--json と同時に指定できません";
  // A comparison writes no text file, so an encoding would change nothing.
  if (!options.compare.empty() && options.encoding) return together("--encoding", "--compare");
  return {};
}

bool has_empty(const std::vector<std::string>& words) {
  return std::any_of(words.begin(), words.end(), [](const std::string& s) { return s.empty(); });
}

}  // namespace

Options parse_command_line(const std::vector<std::string>& args) {
  Options options;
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
      if (list == nullptr) return fail("不明な引数です: " + a);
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
    const bool takes_value = name == "--replay" || name == "--json" || name == "--encoding";
    const bool known = takes_value || name == "--compare" || name == "--baseline" || name == "--no-ui" ||
                       name == "--help" || name == "--version";
    if (!known || (equals != std::string::npos && !takes_value)) return fail("不明な引数です: " + a);
    if (std::find(given.begin(), given.end(), name) != given.end()) return fail(name + " は一度だけ指定できます");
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
    } else if (name == "--no-ui") {
      options.no_ui = true;
    } else if (name == "--help") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--replay") {
      // An empty name is refused: no recording must not become the live processor.
      if (value.empty()) return fail("--replay には記録ファイルを指定してください");
      options.replay = value;
    } else if (name == "--encoding") {
      options.encoding = encoding_named(value);
      if (!options.encoding)
        return fail("--encoding には utf-8、utf-16、cp932 のいずれかを指定してください" +
                    (value.empty() ? std::string() : ": " + value));
    } else {
      // An empty name, in either form, is refused: it would be no JSON at all, silently.
      if (value.empty()) return fail("--json には書き出すファイルを指定してください (- は標準出力)");
      options.json = value;
    }
  }
  const auto named = [&](const char* option) { return std::find(given.begin(), given.end(), option) != given.end(); };
  if (named("--compare") && (options.compare.empty() || options.compare.size() > 2 || has_empty(options.compare)))
    return fail("--compare には記録を一つか二つ指定してください");
  if (named("--baseline")) {
    if (baseline.size() < 2 || has_empty(baseline))
      return fail("--baseline には書き出すファイル名の元 (OUT) と、記録か記録のフォルダーを一つ以上指定してください");
    options.baseline = baseline[0];
    options.inputs.assign(baseline.begin() + 1, baseline.end());
  }
  options.error = conflict(options, given);
  // A comparison and a baseline are runs of the command line: they open no dialog.
  if (!options.compare.empty() || !options.baseline.empty()) options.no_ui = true;
  return options;
}
