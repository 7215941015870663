// The start-up sequence: capture, then the report, the emulation headers and the summary, then the
// result on screen.
#include "app/startup.h"

#include <new>

#include "app/make_tag.h"
#include "report/emulation_header.h"
#include "report/summary_line.h"
#include "report/text_file.h"
#include "report/text_format.h"

int run_startup(const Host& host, Machine& machine, const std::filesystem::path& work_dir, bool show) {
  CPU_SYS sys;
  capture_system(sys, machine);
  for (const unsigned cpu : sys.unreachable)
    host.report_failure(strf("プロセッサ %u に移動できないため、読み取りませんでした", cpu));
  if (sys.pkgMax == 0) {
    host.report_failure("読み取れたプロセッサがありません");
    return 1;
  }

  const std::string tag = package_tag(*sys.pkg[0]);
  OutputFiles files(work_dir / "cpuid", host.encoding);
  if (files.prepare()) {
    std::string report;
    sys.print_dump(report);
    sys.print_analysis(report);
    files.write(sys.pkgMax == 1 ? strf("%s_cpuid.txt", tag.c_str())
                                : strf("%s__%d_cpuid.txt", tag.c_str(), static_cast<int>(sys.pkgMax)),
                report);
    write_emu(sys, files, package_tag);
    files.write(strf("%s_summary.txt", tag.c_str()),
                strf("%s%s\n", kSummaryHeading, print_summary(*sys.pkg[0]).c_str()));
  }
  for (const std::string& failure : files.failures()) host.report_failure(failure);
  for (const std::string& path : files.written()) host.out(path + "\n");

  if (show && host.show) host.show(sys);
  return files.failures().empty() ? 0 : 1;
}

std::string exception_message(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "メモリが足りないため、終了します";
  return strf("予期しないエラーのため、終了します: %s", error.what());
}
