// The whole program on one recording, in each of the three encodings: reader, capture, the report,
// the emulation headers, the summary file, and the views the hosts show. An accepted recording gives
// files whose counts agree with the capture; a refused one writes nothing and says why.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/make_tag.h"
#include "app/program.h"
#include "recording/recorded_machine.h"
#include "fuzz/fuzz_check.h"
#include "report/summary_line.h"
#include "base/text_format.h"
#include "ui/console_view.h"
#include "ui/register_list.h"
#include "ui/summary_list.h"
#include "ui/topology_layout.h"
#include "app/host_files.h"

namespace fs = std::filesystem;

namespace {

// Named as the first file of an hwloc-gather folder, so that such a file is read as the whole folder
// (the working directory, where it is the one pu file); other forms do not look at the name.
const char* const kRecording = "pu0";
const char* const kJson = "capture.json";

// What the capture said, taken while the program shows its result.
struct Shown {
  uint32_t packages = 0;
  uint32_t threads = 0;
  std::string report_name;
  std::vector<std::string> tags;           // by package
  std::vector<std::string> brands;         // raw brand bytes, by package
  std::set<std::string> headers;           // the emulation headers due
  std::vector<std::size_t> register_rows;  // by package
  std::vector<uint32_t> threads_of;        // by package
  bool plain_brands = true;                // no control byte in any brand
};

Shown observe(const CPU_SYS& sys) {
  Shown shown;
  shown.packages = sys.pkgMax;
  fuzz_check(sys.pkgMax == sys.pkg.size(), "pkgMax counts the packages");
  uint32_t previous_eax1 = 0;
  for (const auto& pkg : sys.pkg) {
    shown.threads += pkg->threadMax;
    shown.threads_of.push_back(pkg->threadMax);
    shown.tags.push_back(package_tag(*pkg));
    const std::string brand(pkg->name, strnlen(pkg->name, sizeof pkg->name));
    for (const char c : brand)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) shown.plain_brands = false;
    // A package has a header of its own unless its neighbour before it has the same signature and
    // brand bytes.
    const uint32_t eax1 = pkg->cpuid_max > 1 ? pkg->cpuid_tbl[1].eax : 0;
    if (shown.brands.empty() || brand != shown.brands.back() || eax1 != previous_eax1)
      shown.headers.insert(shown.tags.back() + "_emu.h");
    previous_eax1 = eax1;
    shown.brands.push_back(brand);
    const std::vector<RegisterRow> rows = register_rows(*pkg);
    for (const RegisterRow& row : rows) fuzz_check(register_cells(row).size() == 6, "a register row has six cells");
    shown.register_rows.push_back(rows.size());
  }
  shown.report_name = sys.pkgMax == 1 ? shown.tags[0] + "_cpuid.txt"
                                      : shown.tags[0] + "__" + std::to_string(sys.pkgMax) + "_cpuid.txt";

  const SummaryList list = summary_list(sys);
  fuzz_check(list.columns.size() == sys.pkgMax + 1 && list.cells.size() == sys.pkgMax,
             "the summary list has a column per package");
  for (const auto& cells : list.cells)
    fuzz_check(cells.size() == list.labels.size(), "every summary column has a cell per row");
  fuzz_check(socket_entries(sys).size() == sys.pkgMax, "the register dialog lists every package");

  const std::vector<PackageDrawing> drawing = topology_layout(sys, 0, 0);
  fuzz_check(drawing.size() == sys.pkgMax, "the topology draws every package");
  for (std::size_t p = 0; p < drawing.size(); ++p) {
    const CPU_PKG& pkg = *sys.pkg[p];
    fuzz_check(drawing[p].cores.size() == pkg.coreMax, "the topology draws every core");
    std::set<std::string> threads, drawn;
    for (uint32_t t = 0; t < pkg.threadMax; ++t) threads.insert(std::to_string(pkg.threadvec[t]));
    std::size_t numbers = 0;
    for (const CoreDrawing& core : drawing[p].cores)
      for (const DrawLabel& number : core.numbers) {
        ++numbers;
        fuzz_check(threads.count(number.text) == 1 && drawn.insert(number.text).second,
                   "the topology numbers each thread of its package at most once");
      }
    // A package whose threads do not divide evenly among its cores draws the whole-number share.
    fuzz_check(numbers >= threads_per_core(pkg) * pkg.coreMax,
               "the topology numbers every thread of an evenly divided package");
  }

  // The view that grows its boxes shows every thread once, in the box of its own core.
  const TopologyView view = topology_view(sys, core_kind_labels(sys), 800, 600, [](const std::string& text) {
    return TextSize{8 * terminal_columns(text), 16};
  });
  fuzz_check(view.packages.size() == sys.pkgMax, "the topology view draws every package");
  for (std::size_t p = 0; p < view.packages.size(); ++p) {
    const CPU_PKG& pkg = *sys.pkg[p];
    std::map<std::string, int> core_of;  // processor number -> core id
    for (uint32_t t = 0; t < pkg.threadMax; ++t) core_of[std::to_string(pkg.threadvec[t])] = pkg.corevec[t];
    std::set<std::string> drawn;
    for (const CoreDrawing& core : view.packages[p].cores) {
      std::set<int> cores;
      for (const DrawLabel& number : core.numbers) {
        fuzz_check(core_of.count(number.text) == 1 && drawn.insert(number.text).second,
                   "the topology view numbers each thread of its package once");
        cores.insert(core_of[number.text]);
      }
      fuzz_check(cores.size() <= 1, "a core box of the topology view holds the threads of one core");
    }
    fuzz_check(drawn.size() == core_of.size(), "the topology view numbers every thread");
  }

  const std::string console = console_view(sys);
  for (uint32_t p = 0; p < sys.pkgMax; ++p)
    fuzz_check(console.find(strf("ソケット%u", p)) != std::string::npos, "the console shows every socket");
  return shown;
}

std::string slurp(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A written file's text: UTF-8 as it stands (valid, no byte order mark, "\n" as it is), or UTF-16LE
// after its byte order mark, or code page 932 read as bytes (its ASCII is ASCII); in these two every
// line ends in CR LF, and the line ends are turned back into "\n".
std::string file_text(const std::string& bytes, Encoding encoding, const std::string& name) {
  if (encoding == Encoding::utf8) {
    fuzz_check(!bytes.starts_with("\xEF\xBB\xBF"), name + ": UTF-8 has no byte order mark");
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t at = i;
      fuzz_check(next_code_point(bytes, i) != 0xFFFD || bytes.compare(at, 3, "\xEF\xBF\xBD") == 0,
                 name + ": valid UTF-8");
    }
    return bytes;
  }
  std::string text;
  if (encoding == Encoding::wide) {
    fuzz_check(bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes.compare(0, 2, "\xFF\xFE") == 0,
               name + ": UTF-16LE with a byte order mark");
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
      char32_t u = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
      if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
        const char32_t low = static_cast<unsigned char>(bytes[i + 2]) | static_cast<unsigned char>(bytes[i + 3]) << 8;
        fuzz_check(low >= 0xDC00 && low <= 0xDFFF, name + ": a high surrogate has its low one");
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        fuzz_check(u < 0xD800 || u > 0xDFFF, name + ": no lone surrogate");
      }
      append_utf8(text, u);
    }
  } else {
    fuzz_check(bytes.compare(0, 2, "\xFF\xFE") != 0, name + ": code page 932 has no byte order mark");
    text = bytes;
  }
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') fuzz_check(i > 0 && text[i - 1] == '\r', name + ": every line ends in CR LF");
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

std::size_t count_lines(const std::string& text, std::string_view start) {
  std::size_t count = 0;
  for (const std::string_view line : split_lines(text))
    if (line.starts_with(start)) ++count;
  return count;
}

// The bytes of the `CPU_EMU` literal of an emulation header, with its escapes undone.
std::string emu_literal(const std::string& text, const std::string& name) {
  const std::string open = "\t#define CPU_EMU \"";
  const std::size_t at = text.find(open);
  fuzz_check(at != std::string::npos && text.find(open, at + 1) == std::string::npos,
             name + ": one CPU_EMU literal");
  std::string bytes;
  for (std::size_t i = at + open.size();; ++i) {
    fuzz_check(i < text.size() && text[i] != '\n', name + ": the CPU_EMU literal is closed on its line");
    const char c = text[i];
    if (c == '"') break;
    fuzz_check(c >= 0x20 && c <= 0x7E, name + ": the CPU_EMU literal is printable ASCII");
    if (c != '\\') {
      bytes += c;
      continue;
    }
    const char e = text.at(i + 1);
    if (e >= '0' && e <= '7') {
      fuzz_check(i + 3 < text.size() && text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' &&
                     text[i + 3] <= '7',
                 name + ": octal escapes have three digits");
      bytes += static_cast<char>((e - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      fuzz_check(e == '\\' || e == '"' || e == '?', name + ": only \\\\, \\\" and \\? escapes");
      bytes += e;
      i += 1;
    }
  }
  return bytes;
}

// The fields of a comma-separated line, quotes as CSV writes them.
std::size_t csv_fields(std::string_view line) {
  std::size_t fields = 1;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) ++fields;
  }
  fuzz_check(!quoted, "the summary line closes its quotes");
  return fields;
}

struct Result {
  int status = -1;
  std::vector<std::string> failures, written;
  std::optional<Shown> shown;
  std::map<std::string, std::string> files;  // name -> text
  std::map<std::string, std::size_t> lines;  // name -> line ends in the file
  std::optional<std::string> json;
};

// One run as the Linux host makes it: in its own encoding (UTF-8), or in the one `chosen` names, as
// --encoding does.
Result run(std::optional<Encoding> chosen) {
  std::error_code ignored;
  fs::remove_all("cpuid", ignored);
  fs::remove(kJson, ignored);
  Result result;
  Host host;
  static const HostFiles files;
  host.files = &files;
  host.live_machine = []() -> std::unique_ptr<Machine> {
    fuzz_check(false, "a replay never reads the live processor");
    return nullptr;
  };
  host.encoding = Encoding::utf8;
  const Encoding encoding = chosen.value_or(host.encoding);
  host.out = [&](const std::string& text) {
    result.written.push_back(text);
    return true;
  };
  host.report_failure = [&](const std::string& text) { result.failures.push_back(text); };
  host.show = [&](const CPU_SYS& sys) {
    fuzz_check(!result.shown, "the result is shown once");
    result.shown = observe(sys);
    return true;
  };
  Options options;
  options.replay = kRecording;
  options.json = kJson;
  options.encoding = chosen;
  result.status = program_main(options, host);

  if (fs::exists(kJson)) result.json = slurp(kJson);
  if (!fs::exists("cpuid")) return result;
  for (const auto& entry : fs::directory_iterator("cpuid")) {
    const std::string name = entry.path().filename().string();
    const std::string text = file_text(slurp(entry.path()), encoding, name);
    result.lines[name] = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    result.files[name] = text;
  }
  return result;
}

// `reason`: the reader's own refusal, when it was the reader that refused.
void check_refused(const Result& r, const std::optional<std::string>& reason) {
  fuzz_check(r.status == 1, "a refused recording ends with status 1");
  fuzz_check(!r.failures.empty() && r.failures[0].find(kRecording) != std::string::npos,
             "a refused recording is reported with its name");
  if (reason) fuzz_check(r.failures[0].find(*reason) != std::string::npos, "the program says why the reader refused");
  fuzz_check(!fs::exists("cpuid") && !r.json && r.written.empty(), "a refused recording writes nothing");
}

// The brand as the JSON holds it: each byte as the code point of its number, up to the first NUL.
std::string brand_from_json(const std::string& utf8) {
  std::string bytes;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = next_code_point(utf8, i);
    fuzz_check(cp <= 0xFF, "the JSON brand holds one code point per byte");
    bytes += static_cast<char>(cp);
  }
  return bytes;
}

void check_json(const Result& r, std::size_t processors) {
  const Shown& shown = *r.shown;
  fuzz_check(r.json.has_value(), "an accepted recording writes its JSON");
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(*r.json);
  } catch (const nlohmann::json::exception& error) {
    fuzz_check(false, std::string("the JSON parses: ") + error.what());
  }
  try {
    fuzz_check(json.at("processors").size() == processors, "the JSON lists every processor");
    const auto& packages = json.at("packages");
    fuzz_check(packages.size() == shown.packages, "the JSON lists every package");
    std::set<uint32_t> numbers;
    for (std::size_t p = 0; p < packages.size(); ++p) {
      const auto& pkg = packages[p];
      fuzz_check(brand_from_json(pkg.at("brand").get<std::string>()) == shown.brands[p],
                 "the JSON brand holds exactly the brand bytes");
      fuzz_check(pkg.at("threads").get<uint32_t>() == shown.threads_of[p], "the JSON counts each package's threads");
      uint32_t kind_threads = 0;
      for (const auto& kind : pkg.at("kinds")) {
        kind_threads += kind.at("threads").get<uint32_t>();
        fuzz_check(kind.at("processors").size() == kind.at("threads").get<uint32_t>(),
                   "a kind lists as many processors as it counts threads");
        for (const auto& n : kind.at("processors"))
          fuzz_check(numbers.insert(n.get<uint32_t>()).second, "each processor is in one kind of one package");
      }
      fuzz_check(kind_threads == shown.threads_of[p], "the kinds of a package hold all its threads");
    }
    fuzz_check(numbers.size() == processors, "the kinds hold every processor");
    const auto& files = json.at("files");
    std::set<std::string> headers;
    for (const auto& h : files.at("headers")) headers.insert(h.get<std::string>());
    std::set<std::string> expected_headers;
    for (const std::string& name : shown.headers) expected_headers.insert("cpuid/" + name);
    fuzz_check(files.at("report") == "cpuid/" + shown.report_name &&
                   files.at("summary") == "cpuid/" + shown.tags[0] + "_summary.txt" && headers == expected_headers,
               "the JSON names the files written");
  } catch (const nlohmann::json::exception& error) {
    fuzz_check(false, std::string("the JSON has the fields its schema gives: ") + error.what());
  }
}

// `text_checks`: the report and the summary are read in the UTF-8 files only, which hold the text as
// it is; the other encodings agree with them line for line.
void check_accepted(const Result& r, std::size_t processors, bool text_checks) {
  const Shown& shown = *r.shown;
  fuzz_check(r.status == 0 && r.failures.empty(), "every file of an accepted recording is written");
  fuzz_check(shown.threads == processors, "every recorded processor is a thread of a package");

  std::set<std::string> expected = {shown.report_name, shown.tags[0] + "_summary.txt"};
  expected.insert(shown.headers.begin(), shown.headers.end());
  std::set<std::string> names, reported;
  for (const auto& [name, text] : r.files) names.insert(name);
  for (const std::string& path : r.written) reported.insert(fs::path(path.substr(0, path.size() - 1)).filename().string());
  fuzz_check(names == expected, "the files are the report, the summary and the headers of distinct packages");
  expected.insert(kJson);
  fuzz_check(reported == expected, "the program says where each file went");

  for (const auto& [name, text] : r.files) {
    if (!name.ends_with("_emu.h")) continue;
    const std::string literal = emu_literal(text, name);
    bool found = false;
    for (std::size_t p = 0; p < shown.tags.size(); ++p)
      found = found || (shown.tags[p] + "_emu.h" == name && shown.brands[p] == literal);
    fuzz_check(found, name + ": the CPU_EMU literal holds exactly the brand bytes of its package");
  }
  check_json(r, processors);
  if (!text_checks) return;

  const std::string& report = r.files.at(shown.report_name);
  // The register dump comes first, then the analysis; no brand byte can forge a non-ASCII heading.
  const std::size_t dump_end = report.find("\nCPUID命令の出力の解析結果\n");
  fuzz_check(dump_end != std::string::npos, "the report has its analysis");
  const std::string dump = report.substr(0, dump_end + 1);
  fuzz_check(count_lines(dump, "  パッケージ") == 2 * shown.packages, "the register dump lists each package twice");
  fuzz_check(count_lines(report.substr(dump_end + 1), "  パッケージ ") == shown.packages,
             "the analysis has a section per package");
  if (shown.plain_brands) {  // a brand's control bytes could start lines of their own
    std::size_t expected_rows = 0;
    for (const std::size_t n : shown.register_rows) expected_rows += n;
    fuzz_check(count_lines(dump, "\t0x") == expected_rows, "the register dump has the register list's rows");
  }

  const std::vector<std::string_view> summary = split_lines(r.files.at(shown.tags[0] + "_summary.txt"));
  fuzz_check(summary.size() == 2 && std::string(summary[0]) + "\n" == kSummaryHeading,
             "the summary file is its heading and one line");
  fuzz_check(csv_fields(summary[1]) == csv_fields(summary[0]), "the summary line has the heading's columns");
}

fs::path& home() {
  static fs::path dir;
  return dir;
}
fs::path& work() {
  static fs::path dir;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The program writes into its current directory: each fuzzing process runs it in a directory of its
  // own, removed when the process ends, and returns to where it started between inputs.
  std::string dir = (fs::temp_directory_path() / "leafscope-fuzz-XXXXXX").string();
  fuzz_check(mkdtemp(dir.data()) != nullptr, "a working directory");
  home() = fs::current_path();
  work() = dir;
  set_fuzz_failure_hook([] { fs::current_path(home()); });
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(work(), ignored);
  });
  return 0;
}

namespace {

void run_one(const uint8_t* data, size_t size) {
  {
    std::ofstream file(kRecording, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::optional<std::size_t> processors;
  std::optional<std::string> refusal;
  try {
    // The processors recorded, not the numbers up to the highest: a cpuid -r recording keeps its gaps.
    const RecordedMachine machine = RecordedMachine::load(kRecording);
    processors = 0;
    for (unsigned p = 0; p < machine.processor_count(); ++p) *processors += machine.present(p) ? 1 : 0;
  } catch (const RecordingError& error) {
    refusal = error.what();
  }

  const Result utf8 = run(std::nullopt);
  if (!utf8.shown) {
    check_refused(utf8, refusal);
    return;
  }
  fuzz_check(processors.has_value(), "the program accepts only what the reader accepts");
  check_accepted(utf8, *processors, true);
  for (const Encoding other : {Encoding::wide, Encoding::mbcs}) {
    const Result r = run(other);
    fuzz_check(r.shown.has_value(), "every encoding accepts the same recordings");
    check_accepted(r, *processors, false);
    fuzz_check(r.lines == utf8.lines, "every encoding writes the same files with the same lines");
    fuzz_check(r.json == utf8.json, "every encoding writes the same JSON");
    // Brand bytes are the same code points in both: the decoded UTF-16 is the UTF-8 text itself.
    if (other == Encoding::wide) fuzz_check(r.files == utf8.files, "UTF-8 and UTF-16 write the same text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fs::current_path(work());
  run_one(data, size);
  fs::current_path(home());
  return 0;
}
