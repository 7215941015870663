#include "app/command_line.h"

#include "leafscope_version.h"  // from the project's version in CMake

const char* const kUsage =
    "使い方: leafscope [--replay FILE] [--json FILE] [--encoding ENC] [--no-ui]\n"
    "  --replay FILE  このマシンのプロセッサの代わりに記録を読み取る（cpuid -r、CPU 情報ツールの\n"
    "                 テキストダンプ、libcpuid の raw 形式、hwloc-gather-cpuid のフォルダー）\n"
    "  --json FILE    読み取った内容を JSON (UTF-8) で FILE にも書き出す (- は標準出力)\n"
    "  --encoding ENC レポート、サマリー、エミュレーション用ヘッダーの文字コード: utf-8 (BOM なし、LF)、\n"
    "                 utf-16 (BOM 付き、CR LF)、cp932 (CR LF)。既定は Linux 版が utf-8、\n"
    "                 leafscope.exe が utf-16、leafscope-mbcs.exe が cp932 (JSON は常に UTF-8)\n"
    "  --no-ui        ファイルを書き出したら、ダイアログを表示せずに終了する\n"
    "  --help         この説明を表示する\n"
    "  --version      版数を表示する\n";

const char* const kVersion = "leafscope " LEAFSCOPE_VERSION_TEXT "\n";

Options parse_command_line(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--no-ui") {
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
  return options;
}
