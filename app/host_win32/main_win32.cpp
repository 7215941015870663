// The Windows entry points: leafscope.exe (wide, UNICODE) and leafscope-mbcs.exe (code page 932) are
// both built from this file.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/host_files.h"
#include "app/host_win32/win32_machine.h"
#include "app/program.h"
#include "recording/recording_reader.h"
#include "base/text_encoding.h"
#include "ui/win32/dialogs.h"
#include "ui/win32/tchar_text.h"

namespace {

const HostFiles kFiles;

#ifdef UNICODE
constexpr Encoding kEncoding = Encoding::wide;
#else
constexpr Encoding kEncoding = Encoding::mbcs;
#endif

std::string utf16_to_utf8(const wchar_t* text, int size) {
  if (size <= 0) return {};
  const int need = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(need > 0 ? need : 0), '\0');
  if (need > 0) WideCharToMultiByte(CP_UTF8, 0, text, size, out.data(), need, nullptr, nullptr);
  return out;
}

// The arguments after the program name, read from the wide command line in both builds so that a
// path outside code page 932 reaches the program intact.
std::vector<std::string> arguments() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (argv == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(utf16_to_utf8(argv[i], lstrlenW(argv[i])));
  LocalFree(argv);
  return args;
}

// A GUI program has standard handles only when its starter redirected them (or, under Wine, passed
// its own through); otherwise it borrows the console of the command prompt that started it, if any.
HANDLE stream_handle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) return handle;
  static HANDLE console = [] {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return INVALID_HANDLE_VALUE;
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  }();
  return console;
}

enum class Written { yes, nowhere, failed };

// Writes core text to stdout or stderr: UTF-16 to a console, and to a file or pipe the build's own
// narrow text (UTF-8 from the wide build, code page 932 from the multibyte build), always ending in a
// line break. A program started without the stream (from Explorer) has nowhere to write it.
Written write_stream(DWORD which, std::string text) {
  if (text.empty() || text.back() != '\n') text += '\n';
  HANDLE handle = stream_handle(which);
  if (handle == INVALID_HANDLE_VALUE) return Written::nowhere;
  DWORD mode = 0, done = 0;
  bool ok;
  if (GetConsoleMode(handle, &mode)) {
    const std::u16string wide = to_wide(text);
    ok = WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr) != 0;
    return ok ? Written::yes : Written::failed;
  }
  std::string bytes;
  if (kEncoding == Encoding::mbcs) {
    bytes = to_cp932(text, kFiles);
  } else {
    const std::u16string wide = to_wide(text);
    bytes = utf16_to_utf8(reinterpret_cast<const wchar_t*>(wide.data()), static_cast<int>(wide.size()));
  }
  ok = WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) != 0 && done == bytes.size();
  return ok ? Written::yes : Written::failed;
}

void message_box(const std::string& text, UINT icon) {
#ifdef UNICODE
  MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(to_wide(text).c_str()), L"Leafscope", MB_OK | icon);
#else
  MessageBoxA(nullptr, to_cp932(text, kFiles).c_str(), "Leafscope", MB_OK | icon);
#endif
}

int run(HINSTANCE instance) {
  // Before anything else, so that every dialog template finds the list-view class.
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  static_assert(sizeof(INITCOMMONCONTROLSEX) == 8);
  InitCommonControlsEx(&controls);

  // The user's display language: Japanese speaks Japanese, any other English.
  const Lang language = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? Lang::ja : Lang::en;
  set_languages(language, Lang::ja);
  const Options options = parse_command_line(arguments());
  const bool no_ui = options.no_ui;
  // Asked-for text (usage, version) falls back to a message box; a script's run (--no-ui) never
  // opens one, so nothing waits for a click.
  const bool asked = options.help || options.version || !options.error.empty();
  const bool dialog_run = !no_ui && !asked;

  Host host;
  host.live_machine = [] { return std::make_unique<Win32Machine>(); };
  host.files = &kFiles;
  recording::lend_files(kFiles);
  dialog_files() = &kFiles;
  host.encoding = kEncoding;
  host.language = language;
  host.out = [=](const std::string& text) {
    const Written written = write_stream(STD_OUTPUT_HANDLE, text);
    if (written == Written::nowhere && asked && !no_ui) message_box(text, MB_ICONINFORMATION);
    return written != Written::failed;
  };
  host.report_failure = [=](const std::string& text) {
    if (dialog_run) {
      message_box(text, MB_ICONERROR);
    } else if (write_stream(STD_ERROR_HANDLE, text) != Written::yes && !no_ui) {
      message_box(text, MB_ICONERROR);
    }
  };
  // The JSON is ASCII, which both builds' stream encodings leave as it is.
  host.write_stdout = [](const std::string& text) { return write_stream(STD_OUTPUT_HANDLE, text) == Written::yes; };
  // A pipe ends with ERROR_BROKEN_PIPE once its writer has gone; a file with a read of nothing.
  host.read_input = [](std::string& text, std::size_t limit) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) return false;
    char chunk[1 << 16];
    while (text.size() < limit) {
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(sizeof chunk, limit - text.size()));
      if (!ReadFile(in, chunk, want, &got, nullptr)) return GetLastError() == ERROR_BROKEN_PIPE;
      if (got == 0) return true;
      text.append(chunk, got);
    }
    return true;
  };
  // A long run's progress line, on a console only: rewritten in place over the last one, then cleared.
  DWORD console_mode = 0;
  if (HANDLE err = stream_handle(STD_ERROR_HANDLE); err != INVALID_HANDLE_VALUE && GetConsoleMode(err, &console_mode))
    host.progress = [err, shown = std::size_t{0}](const std::string& line) mutable {
      std::u16string wide = u"\r" + to_wide(line);
      const std::size_t length = wide.size();
      if (length < shown) wide.append(shown - length, u' ');
      if (length < shown) wide += u"\r" + to_wide(line);
      shown = length;
      DWORD done = 0;
      WriteConsoleW(err, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
    };
  host.show = [instance](const CPU_SYS& sys) {
    show_main_dialog(instance, sys);
    return true;
  };

  try {
    return program_main(options, host);
  } catch (const std::exception& error) {
    host.report_failure(exception_message(error));
    return 1;
  }
}

}  // namespace

#ifdef UNICODE
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return run(instance); }
#else
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return run(instance); }
#endif
