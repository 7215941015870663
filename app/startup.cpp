// The start-up sequence: capture, then the report, the emulation headers and the summary, then the
// result on screen.
#include "app/startup.h"

#include "app/make_tag.h"
#include "report/emulation_header.h"
#include "report/summary_line.h"
#include "report/text_file.h"
#include "report/text_format.h"

int run_startup(HostServices& host) {
  CPU_SYS sys;
  capture_system(sys, host.machine);
  for (const unsigned cpu : sys.unreachable)
    host.report_failure(strf("プロセッサ %u に移動できないため、読み取りませんでした", cpu));
  const auto packages = sys.packages();
  if (packages.empty()) {
    host.report_failure("読み取れたプロセッサがありません");
    return 1;
  }

  const std::string tag = package_tag(*packages[0]);
  OutputFiles files(host.work_dir / "cpuid", host.encoding);
  if (files.prepare()) {
    std::string report;
    sys.print_dump(report);
    sys.print_analysis(report);
    files.write(packages.size() == 1 ? strf("%s_cpuid.txt", tag.c_str())
                                     : strf("%s__%d_cpuid.txt", tag.c_str(), static_cast<int>(packages.size())),
                report);
    write_emu(sys, files);
    files.write(strf("%s_summary.txt", tag.c_str()),
                strf("%s%s\n", kSummaryHeading, print_summary(*packages[0]).c_str()));
  }
  for (const std::string& failure : files.failures()) host.report_failure(failure);
  if (host.report_done)
    for (const std::string& path : files.written()) host.report_done(path + "\n");

  if (host.show) host.show(sys);
  return files.failures().empty() ? 0 : 1;
}
