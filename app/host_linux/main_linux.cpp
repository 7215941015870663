// The Linux host: the same start-up as on Windows, with the result printed on the console.
#include <malloc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/host_files.h"
#include "app/host_linux/linux_machine.h"
#include "app/program.h"
#include "recording/recording_reader.h"
#include "ui/console_view.h"

namespace {

// The width that text written to `stream` fits (0: the layout of files and pipes).
int view_columns(FILE* stream) {
  const int fd = fileno(stream);
  winsize size{};
  const bool terminal = isatty(fd) == 1;
  const int width = terminal && ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
  return console_columns(terminal, width, std::getenv("COLUMNS"));
}

}  // namespace

int main(int argc, char** argv) {
  // One heap for every thread: the capture's pool threads allocate a few bytes each, and an arena of
  // their own costs each of them a mapping, and its release a flush of every processor's TLB.
  mallopt(M_ARENA_MAX, 1);
  Host host;
  host.live_machine = [] { return std::make_unique<LinuxMachine>(); };
  host.language = language_of_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
  set_languages(host.language, Lang::ja);  // for what is said before the command line is read
  static const HostFiles files;
  host.files = &files;
  recording::lend_files(files);
  host.encoding = Encoding::utf8;  // what every Linux tool reads; --encoding utf-16 gives the wide build's bytes
  // Flushed at once, so that a failure shows while the run can still say so and end with status 1.
  host.out = [](const std::string& text) { return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0; };
  host.report_failure = [](const std::string& text) { std::fprintf(stderr, "leafscope: %s\n", text.c_str()); };
  host.write_stdout = [](const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  };
  host.read_input = [](std::string& text, std::size_t limit) {
    char chunk[1 << 16];
    while (text.size() < limit) {
      const ssize_t got = ::read(STDIN_FILENO, chunk, std::min(sizeof chunk, limit - text.size()));
      if (got == 0) return true;
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      text.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
  };
  // A long run's progress line, on a terminal only: rewritten in place, then cleared.
  if (isatty(STDERR_FILENO) == 1)
    host.progress = [](const std::string& line) {
      std::fprintf(stderr, "\r%s\033[K", line.c_str());
      std::fflush(stderr);
    };
  try {
    const Options options = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    // Standard output that carries the JSON carries nothing else; the console view then goes to stderr.
    FILE* const view = options.json == "-" ? stderr : stdout;
    host.columns = view_columns(stdout);
    // A view on stderr has nowhere to say that it failed.
    host.show = [view](const CPU_SYS& sys) {
      return (std::fputs(console_view(sys, view_columns(view)).c_str(), view) >= 0 && std::fflush(view) == 0) ||
             view != stdout;
    };
    return program_main(options, host);
  } catch (const std::exception& error) {
    host.report_failure(exception_message(error));
    return 1;
  }
}
