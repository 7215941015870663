// The start-up sequence: capture, then the report, the emulation headers and the summary, then the
// result on screen.
#include "app/startup.h"

#include <cwctype>
#include <new>

#include "app/make_tag.h"
#include "app/output_guard.h"
#include "report/emulation_header.h"
#include "report/json_output.h"
#include "report/summary_line.h"
#include "base/catalogue.h"
#include "base/text_file.h"
#include "base/text_format.h"
#include "report/analysis.h"
#include "report/register_dump.h"

namespace {

// The JSON after the other files, so that it can name those that were written. A file goes through
// the same writer as they do, relative to the working directory; a failure joins theirs.
void write_json(const CPU_SYS& sys, const Host& host, const std::filesystem::path& work_dir,
                const std::string& json_path, std::vector<std::string>& failures, std::vector<std::string>& written) {
  const std::string json = json_output(sys, json_files(written));
  if (json_path == "-") {
    if (!host.write_stdout || !host.write_stdout(json)) failures.push_back(tr(Text::stdout_json_failure));
    return;
  }
  OutputFiles here(work_dir, Encoding::utf8, *host.files);  // the JSON is stored as it is, whatever the files' encoding
  here.write_utf8(json_path, json);
  failures.insert(failures.end(), here.failures().begin(), here.failures().end());
  written.insert(written.end(), here.written().begin(), here.written().end());
}

// A name as the file system compares it: Windows names differ in case only on the screen.
std::filesystem::path::string_type compared(const std::filesystem::path& path) {
  std::filesystem::path::string_type text = path.native();
#ifdef _WIN32
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
#endif
  return text;
}

// Whether two written names land on one file: the same folder as the system finds it (links followed,
// the same folder under two names) and the same last part, which the writer replaces rather than
// follows.
bool same_place(const std::filesystem::path& a, const std::filesystem::path& b) {
  namespace fs = std::filesystem;
  if (compared(a.filename()) != compared(b.filename())) return false;
  std::error_code error;
  if (fs::equivalent(a.parent_path(), b.parent_path(), error)) return true;
  const fs::path a_folder = fs::weakly_canonical(a.parent_path(), error);
  if (error) return false;
  const fs::path b_folder = fs::weakly_canonical(b.parent_path(), error);
  return !error && compared(a_folder) == compared(b_folder);
}

}  // namespace

bool print_out(const Host& host, const std::string& text) {
  if (host.out(text)) return true;
  host.report_failure(tr(Text::stdout_failure));
  return false;
}

int run_startup(const Host& host, Machine& machine, const std::filesystem::path& work_dir, const Options& options) {
  // The stem of the run's files: the one the run was given (a baseline's OUT), else the package's tag.
  const auto file_tag = [&options](const CPU_PKG& pkg) {
    return options.file_tag.empty() ? package_tag(pkg) : options.file_tag;
  };
  CPU_SYS sys;
  capture_system(sys, machine);
  for (const unsigned cpu : sys.unreachable)
    host.report_failure(trf(Text::unreachable_processor, cpu));
  const auto packages = sys.packages();
  if (packages.empty()) {
    host.report_failure(tr(Text::no_processor_read));
    return 1;
  }

  const std::string tag = file_tag(*packages[0]);
  OutputFiles files(work_dir / "cpuid", options.encoding.value_or(host.encoding), *host.files);
  const std::string report_name =
      packages.size() == 1 ? strf("%s_cpuid.txt", tag.c_str())
                           : strf("%s__%d_cpuid.txt", tag.c_str(), static_cast<int>(packages.size()));
  const std::string summary_name = strf("%s_summary.txt", tag.c_str());
  std::vector<std::string> names = {report_name, summary_name};
  for (const EmuHeader& header : emu_headers(sys, file_tag)) names.push_back(header.name);
  std::vector<std::filesystem::path> outputs;
  for (const std::string& name : names) outputs.push_back(files.path_of(name));
  if (!options.json.empty() && options.json != "-") {
    // Refused before anything is written: the JSON would replace a file that this run writes.
    const std::filesystem::path json = OutputFiles(work_dir, host.encoding, *host.files).path_of(options.json);
    for (const std::filesystem::path& output : outputs)
      if (same_place(json, output)) {
        host.report_failure(trf(Text::json_on_own_file, path_text(output).c_str()));
        return 2;
      }
    outputs.push_back(json);
  }
  std::vector<std::string> inputs = options.inputs;
  if (!options.replay.empty()) inputs.push_back(options.replay);
  if (const std::string refusal = output_on_input(*host.files, outputs, inputs, !options.baseline.empty());
      !refusal.empty()) {
    host.report_failure(refusal);
    return 2;
  }
  if (files.prepare()) {
    std::string report;
    print_dump(sys, report);
    print_analysis(sys, report);
    files.write(report_name, report);
    write_emu(sys, files, file_tag);
    files.write(summary_name, strf("%s%s\n", summary_heading(), print_summary(*packages[0]).c_str()));
  }
  std::vector<std::string> failures = files.failures();
  std::vector<std::string> written = files.written();
  if (!options.json.empty()) write_json(sys, host, work_dir, options.json, failures, written);

  for (const std::string& failure : failures) host.report_failure(failure);
  // With the JSON on standard output, it stands there alone: its "files" says where the others went.
  bool said = true;
  if (options.json != "-")
    for (const std::string& path : written)
      if (!(said = print_out(host, path + "\n"))) break;

  if (!options.no_ui && host.show && !host.show(sys) && said) {
    host.report_failure(tr(Text::stdout_failure));
    said = false;
  }
  // A file that could not be written weighs more than a processor left out: the files hold the rest.
  if (!failures.empty() || !said) return 1;
  return sys.unreachable.empty() ? 0 : kUnreachableStatus;
}

std::string exception_message(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return tr(Text::out_of_memory);
  return trf(Text::unexpected_error, error.what());
}
