// The start-up sequence: capture, then the report, the emulation headers and the summary, then the
// result on screen.
#include "app/startup.h"

#include "app/make_tag.h"
#include "report/emulation_header.h"
#include "report/json_output.h"
#include "report/summary_line.h"
#include "report/text_file.h"
#include "report/text_format.h"

namespace {

// The JSON after the other files, so that it can name those that were written. A file goes through
// the same writer as they do, relative to the current directory; a failure joins theirs.
void write_json(const CPU_SYS& sys, HostServices& host, std::vector<std::string>& failures,
                std::vector<std::string>& written) {
  const std::string json = json_output(sys, json_files(written));
  if (host.json == "-") {
    if (!host.write_stdout || !host.write_stdout(json))
      failures.push_back("標準出力に JSON を書き込めません");
    return;
  }
  OutputFiles here(host.work_dir, host.encoding);
  here.write_utf8(host.json, json);
  failures.insert(failures.end(), here.failures().begin(), here.failures().end());
  written.insert(written.end(), here.written().begin(), here.written().end());
}

}  // namespace

int run_startup(HostServices& host) {
  CPU_SYS sys;
  capture_system(sys, host.machine);
  for (const unsigned cpu : sys.unreachable)
    host.report_failure(strf("プロセッサ %u に移動できないため、読み取りませんでした", cpu));
  if (sys.pkgMax == 0) {
    host.report_failure("読み取れたプロセッサがありません");
    return 1;
  }

  const std::string tag = package_tag(*sys.pkg[0]);
  OutputFiles files(host.work_dir / "cpuid", host.encoding);
  if (files.prepare()) {
    std::string report;
    sys.print_dump(report);
    sys.print_analysis(report);
    files.write(sys.pkgMax == 1 ? strf("%s_cpuid.txt", tag.c_str())
                                : strf("%s__%d_cpuid.txt", tag.c_str(), static_cast<int>(sys.pkgMax)),
                report);
    write_emu(sys, files);
    files.write(strf("%s_summary.txt", tag.c_str()),
                strf("%s%s\n", kSummaryHeading, print_summary(*sys.pkg[0]).c_str()));
  }
  std::vector<std::string> failures = files.failures();
  std::vector<std::string> written = files.written();
  if (!host.json.empty()) write_json(sys, host, failures, written);

  for (const std::string& failure : failures) host.report_failure(failure);
  // With the JSON on standard output, it stands there alone: its "files" says where the others went.
  if (host.report_done && host.json != "-")
    for (const std::string& path : written) host.report_done(path + "\n");

  if (host.show) host.show(sys);
  return failures.empty() ? 0 : 1;
}
