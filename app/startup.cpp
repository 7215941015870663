// The start-up sequence: capture, then the report, the emulation headers and the summary, then the
// result on screen.
#include "app/startup.h"

#include <new>

#include "app/make_tag.h"
#include "report/emulation_header.h"
#include "report/json_output.h"
#include "report/summary_line.h"
#include "report/text_file.h"
#include "report/text_format.h"

namespace {

// The JSON after the other files, so that it can name those that were written. A file goes through
// the same writer as they do, relative to the working directory; a failure joins theirs.
void write_json(const CPU_SYS& sys, const Host& host, const std::filesystem::path& work_dir,
                const std::string& json_path, std::vector<std::string>& failures, std::vector<std::string>& written) {
  const std::string json = json_output(sys, json_files(written));
  if (json_path == "-") {
    if (!host.write_stdout || !host.write_stdout(json)) failures.push_back("標準出力に JSON を書き込めません");
    return;
  }
  OutputFiles here(work_dir, host.encoding);
  here.write_utf8(json_path, json);
  failures.insert(failures.end(), here.failures().begin(), here.failures().end());
  written.insert(written.end(), here.written().begin(), here.written().end());
}

}  // namespace

int run_startup(const Host& host, Machine& machine, const std::filesystem::path& work_dir, const Options& options) {
  CPU_SYS sys;
  capture_system(sys, machine);
  for (const unsigned cpu : sys.unreachable)
    host.report_failure(strf("プロセッサ %u に移動できないため、読み取りませんでした", cpu));
  const auto packages = sys.packages();
  if (packages.empty()) {
    host.report_failure("読み取れたプロセッサがありません");
    return 1;
  }

  const std::string tag = package_tag(*packages[0]);
  OutputFiles files(work_dir / "cpuid", host.encoding);
  if (files.prepare()) {
    std::string report;
    sys.print_dump(report);
    sys.print_analysis(report);
    files.write(packages.size() == 1 ? strf("%s_cpuid.txt", tag.c_str())
                                     : strf("%s__%d_cpuid.txt", tag.c_str(), static_cast<int>(packages.size())),
                report);
    write_emu(sys, files, package_tag);
    files.write(strf("%s_summary.txt", tag.c_str()),
                strf("%s%s\n", kSummaryHeading, print_summary(*packages[0]).c_str()));
  }
  std::vector<std::string> failures = files.failures();
  std::vector<std::string> written = files.written();
  if (!options.json.empty()) write_json(sys, host, work_dir, options.json, failures, written);

  for (const std::string& failure : failures) host.report_failure(failure);
  // With the JSON on standard output, it stands there alone: its "files" says where the others went.
  if (options.json != "-")
    for (const std::string& path : written) host.out(path + "\n");

  if (!options.no_ui && host.show) host.show(sys);
  // A file that could not be written weighs more than a processor left out: the files hold the rest.
  if (!failures.empty()) return 1;
  return sys.unreachable.empty() ? 0 : kUnreachableStatus;
}

std::string exception_message(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "メモリが足りないため、終了します";
  return strf("予期しないエラーのため、終了します: %s", error.what());
}
