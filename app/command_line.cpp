#include "app/command_line.h"

#include <algorithm>

#include "leafscope_version.h"  // from the project's version in CMake

const char* const kUsage =
    "使い方: leafscope [--replay FILE] [--json FILE] [--encoding ENC] [--no-ui]\n"
    "        leafscope --replay LOG --side SIDE [--json FILE] [--encoding ENC] [--no-ui]\n"
    "        leafscope --compare A [B] [--brief] [--json FILE]\n"
    "        leafscope --baseline OUT A B ... [--encoding ENC]\n"
    "  --replay FILE  このマシンのプロセッサの代わりに記録を読み取る（cpuid -r、CPU 情報ツールの\n"
    "                 テキストダンプ、libcpuid の raw 形式、hwloc-gather-cpuid のフォルダー、x86info -r、\n"
    "                 VirtualBox の VBox.log、VMware の vmware.log。メールなどの引用や折り返しのままでもよい）\n"
    "  --side SIDE    ゲストとホストの 2 台を記録したログ (VBox.log、vmware.log) のどちらを読み取るか:\n"
    "                 guest (既定。ゲストに見せた CPUID) か host (ホストのプロセッサ)\n"
    "  --json FILE    読み取った内容を JSON (UTF-8) で FILE にも書き出す (- は標準出力)\n"
    "  --encoding ENC レポート、サマリー、エミュレーション用ヘッダーの文字コード: utf-8 (BOM なし、LF)、\n"
    "                 utf-16 (BOM 付き、CR LF)、cp932 (CR LF)。既定は Linux 版が utf-8、\n"
    "                 leafscope.exe が utf-16、leafscope-mbcs.exe が cp932 (JSON は常に UTF-8)\n"
    "  --compare A [B] 記録 A と B (B がなければ、記録 A とこのマシン) の違いを表示する。A がゲストと\n"
    "                 ホストの 2 台を記録したログだけのときは、そのゲストとホストの違い。終了コードは\n"
    "                 同じとき 0、違うとき 1、読み取りや書き出しに失敗したとき 2\n"
    "  --brief        --compare の結論と機能フラグの違いだけを表示する\n"
    "  --baseline OUT A B ...\n"
    "                 すべての入力 (記録か、記録を入れたフォルダー) が満たすプロセッサーを OUT.raw、\n"
    "                 OUT.json と cpuid/ のファイルに書き出す。終了コードはすべてを使えたとき 0、\n"
    "                 読み取れない記録を除いたとき 1、基準を作れないとき 2\n"
    "  --no-ui        ファイルを書き出したら、ダイアログを表示せずに終了する\n"
    "  --help         この説明を表示する\n"
    "  --version      版数を表示する\n";

const char* const kVersion = "leafscope " LEAFSCOPE_VERSION_TEXT "\n";

namespace {

// The words after an option up to the next option.
std::vector<std::string> operands(const std::vector<std::string>& args, std::size_t& i) {
  std::vector<std::string> words;
  while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) words.push_back(args[++i]);
  return words;
}

// The refusal of options that do not go together, or empty where they do.
std::string conflict(const Options& options) {
  if (!options.compare.empty() && !options.baseline.empty()) return "--compare と --baseline は同時に指定できません";
  if ((!options.compare.empty() || !options.baseline.empty()) && !options.replay.empty())
    return "--replay は --compare、--baseline と同時に指定できません (記録はそれぞれの引数に指定してください)";
  if (!options.side.empty() && options.replay.empty())
    return "--side は --replay で読み取るログ (VBox.log、vmware.log) にだけ指定できます";
  if (options.brief && options.compare.empty()) return "--brief は --compare と一緒に指定してください";
  if (!options.baseline.empty() && !options.json.empty())
    return "--baseline は JSON を OUT.json に書き出すため、--json と同時に指定できません";
  return {};
}

}  // namespace

Options parse_command_line(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--compare") {
      options.compare = operands(args, i);
      if (options.compare.empty() || options.compare.size() > 2 ||
          std::any_of(options.compare.begin(), options.compare.end(), [](const std::string& s) { return s.empty(); })) {
        options.error = "--compare には記録を一つか二つ指定してください";
        return options;
      }
    } else if (a == "--baseline") {
      std::vector<std::string> words = operands(args, i);
      if (words.size() < 2 || std::any_of(words.begin(), words.end(), [](const std::string& s) { return s.empty(); })) {
        options.error = "--baseline には書き出すファイル名の元 (OUT) と、記録か記録のフォルダーを一つ以上指定してください";
        return options;
      }
      options.baseline = words[0];
      options.inputs.assign(words.begin() + 1, words.end());
    } else if (a == "--brief") {
      options.brief = true;
    } else if (a == "--no-ui") {
      options.no_ui = true;
    } else if (a == "--help" || a == "-h") {
      options.help = true;
    } else if (a == "--version") {
      options.version = true;
    } else if (a == "--replay" || a.rfind("--replay=", 0) == 0) {
      // An empty name is refused: no recording must not become the live processor.
      std::string file;
      if (a != "--replay") file = a.substr(9);
      else if (i + 1 < args.size()) file = args[++i];
      if (file.empty()) {
        options.error = "--replay には記録ファイルを指定してください";
        return options;
      }
      options.replay = file;
    } else if (a == "--side" || a.rfind("--side=", 0) == 0) {
      options.side = a != "--side" ? a.substr(7) : i + 1 < args.size() ? args[++i] : "";
      if (options.side != "guest" && options.side != "host") {
        options.error = "--side には guest か host を指定してください" +
                        (options.side.empty() ? std::string() : ": " + options.side);
        return options;
      }
    } else if (a == "--encoding" || a.rfind("--encoding=", 0) == 0) {
      const std::string name = a != "--encoding" ? a.substr(11) : i + 1 < args.size() ? args[++i] : "";
      options.encoding = encoding_named(name);
      if (!options.encoding) {
        options.error = "--encoding には utf-8、utf-16、cp932 のいずれかを指定してください" +
                        (name.empty() ? std::string() : ": " + name);
        return options;
      }
    } else if (a == "--json" || a.rfind("--json=", 0) == 0) {
      // An empty name, in either form, is refused: it would be no JSON at all, silently.
      if (a != "--json") options.json = a.substr(7);
      else if (i + 1 < args.size()) options.json = args[++i];
      if (options.json.empty()) {
        options.error = "--json には書き出すファイルを指定してください (- は標準出力)";
        return options;
      }
    } else {
      options.error = "不明な引数です: " + a;
      return options;
    }
  }
  options.error = conflict(options);
  // A comparison and a baseline are runs of the command line: they open no dialog.
  if (!options.compare.empty() || !options.baseline.empty()) options.no_ui = true;
  return options;
}
