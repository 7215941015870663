// The dialogs as they run under Wine: their templates as stored in the executable, the real controls
// read back and held against the view models, the keys and buttons that open and close them,
// repainting without leaving GDI objects behind, and the drawing on the X screen where the layout
// puts it. Built once for each of the two builds.
//
// Machine: tests/data/fixtures/hwloc/Intel-Nehalem-2xXeon-X5550.raw, from hwloc's x86 tests: two
// packages of four cores with two threads each, so both sockets' lists and frames can be told apart.
#include <windows.h>

#include <commctrl.h>
#include <windowsx.h>
#include <winternl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "recording/recorded_machine.h"
#include "base/catalogue.h"
#include "base/text_format.h"
#include "ui/feature_view.h"
#include "ui/register_list.h"
#include "ui/summary_display.h"
#include "ui/summary_list.h"
#include "ui/topology_layout.h"
#include "ui/win32/dialog_ids.h"
#include "ui/win32/dialog_place.h"
#include "ui/win32/dialog_texts.h"
#include "ui/win32/dialogs.h"
#include "ui/win32/dpi.h"
#include "ui/win32/tchar_text.h"
#include "ui/win32/topology_area.h"
#include "tests/unit/host_files.h"
#include "ui/win32/topology_paint.h"

namespace {

// The dialogs convert their texts through the host's files, as the program lends them.
[[maybe_unused]] const bool kFilesLent = (dialog_files() = &host_files(), true);

// LEAFSCOPE_LANG runs the dialogs in that language, as --lang does (Japanese without it).
Lang run_language() {
  Lang lang = Lang::ja;
  const char* name = std::getenv("LEAFSCOPE_LANG");
  if (name != nullptr) language_named(name, lang);
  return lang;
}
[[maybe_unused]] const bool kLanguageSet = (set_languages(run_language(), run_language()), true);

#ifdef UNICODE
constexpr bool kWide = true;
#else
constexpr bool kWide = false;
#endif

std::string utf8(const wchar_t* text, std::size_t size) {
  if (size == 0) return {};
  const int n = static_cast<int>(size);
  const int need = WideCharToMultiByte(CP_UTF8, 0, text, n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(need), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, n, out.data(), need, nullptr, nullptr);
  return out;
}

tstring number(long long n) { return to_tchar(strf("%lld", n)); }

// The display's DPI, which Wine has one of for every window: the prefix's LogPixels.
int display_dpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi;
}

// A picture's file name: the build's and the DPI's, so that all runs' pictures stand side by side.
std::string picture_name(const std::string& name) {
  const int dpi = display_dpi();
  return name + (shown_language() == Lang::en ? "_en" : "") + (kWide ? "" : "_mbcs") +
         (dpi == kBaseDpi ? std::string() : strf("_%ddpi", dpi));
}

// dialog_test.sh runs the program at the DPI its test's name says, and says which.
TEST(Display, RunsAtTheDpiTheTestNames) {
  const char* wanted = std::getenv("LEAFSCOPE_DPI");
  if (wanted == nullptr) GTEST_SKIP() << "run through dialog_test.sh";
  EXPECT_EQ(display_dpi(), std::atoi(wanted));
  EXPECT_EQ(window_dpi(GetDesktopWindow()), std::atoi(wanted));
}

// ---------------------------------------------------------------------------------------------------
// Dialog templates, decoded from the resource as the dialog manager reads it.

struct ControlTemplate {
  int id;
  std::string cls, text;
  DWORD style, exstyle;
  int x, y, cx, cy;
};

struct DialogTemplate {
  bool extended;
  DWORD style, exstyle;
  int x, y, cx, cy;
  std::string menu, cls, caption;
  int points, weight, italic, charset;  // weight, italic and charset only in the extended form
  std::string face;
  std::vector<ControlTemplate> controls;
};

std::string describe(const DialogTemplate& d) {
  std::string out = strf("%s style %08lx exstyle %08lx at %d,%d size %dx%d menu '%s' class '%s' caption '%s'\n",
                         d.extended ? "DIALOGEX" : "DIALOG", d.style, d.exstyle, d.x, d.y, d.cx, d.cy,
                         d.menu.c_str(), d.cls.c_str(), d.caption.c_str());
  appendf(out, "font %d pt '%s' weight %d italic %d charset %d\n", d.points, d.face.c_str(), d.weight, d.italic,
          d.charset);
  for (const ControlTemplate& c : d.controls)
    appendf(out, "control %d class '%s' text '%s' style %08lx exstyle %08lx at %d,%d size %dx%d\n", c.id,
            c.cls.c_str(), c.text.c_str(), c.style, c.exstyle, c.x, c.y, c.cx, c.cy);
  return out;
}

class TemplateReader {
 public:
  explicit TemplateReader(const BYTE* data) : base_(data), p_(data) {}

  WORD word() {
    WORD w;
    std::memcpy(&w, p_, sizeof w);
    p_ += sizeof w;
    return w;
  }
  DWORD dword() {
    DWORD d;
    std::memcpy(&d, p_, sizeof d);
    p_ += sizeof d;
    return d;
  }
  int coordinate() { return static_cast<short>(word()); }
  BYTE byte() { return *p_++; }

  std::string text() {
    std::wstring w;
    for (WORD c = word(); c != 0; c = word()) w += static_cast<wchar_t>(c);
    return utf8(w.data(), w.size());
  }
  // A name or an ordinal; the predefined window classes are stored as ordinals.
  std::string name_or_ordinal() {
    if (peek() != 0xFFFF) return text();
    word();
    const WORD ordinal = word();
    switch (ordinal) {
      case 0x80: return "Button";
      case 0x81: return "Edit";
      case 0x82: return "Static";
      case 0x83: return "ListBox";
      case 0x84: return "ScrollBar";
      case 0x85: return "ComboBox";
      default: return strf("#%u", ordinal);
    }
  }
  void align() {
    while ((p_ - base_) % 4 != 0) ++p_;
  }

 private:
  WORD peek() const {
    WORD w;
    std::memcpy(&w, p_, sizeof w);
    return w;
  }
  const BYTE* base_;
  const BYTE* p_;
};

DialogTemplate read_template(const BYTE* data) {
  TemplateReader in(data);
  DialogTemplate d{};
  WORD count = 0;
  const DWORD first = in.dword();
  d.extended = first == 0xFFFF0001;  // dlgVer 1, signature FFFFh
  if (d.extended) {
    in.dword();  // help id
    d.exstyle = in.dword();
    d.style = in.dword();
  } else {
    d.style = first;
    d.exstyle = in.dword();
  }
  count = in.word();
  d.x = in.coordinate();
  d.y = in.coordinate();
  d.cx = in.coordinate();
  d.cy = in.coordinate();
  d.menu = in.name_or_ordinal();
  d.cls = in.name_or_ordinal();
  d.caption = in.text();
  d.weight = d.italic = d.charset = -1;
  if (d.style & DS_SETFONT) {
    d.points = in.word();
    if (d.extended) {
      d.weight = in.word();
      d.italic = in.byte();
      d.charset = in.byte();
    }
    d.face = in.text();
  }
  for (WORD i = 0; i < count; ++i) {
    in.align();
    ControlTemplate c{};
    if (d.extended) {
      in.dword();  // help id
      c.exstyle = in.dword();
      c.style = in.dword();
    } else {
      c.style = in.dword();
      c.exstyle = in.dword();
    }
    c.x = in.coordinate();
    c.y = in.coordinate();
    c.cx = in.coordinate();
    c.cy = in.coordinate();
    c.id = d.extended ? static_cast<int>(in.dword()) : static_cast<short>(in.word());
    c.cls = in.name_or_ordinal();
    c.text = in.name_or_ordinal();
    const WORD extra = in.word();
    for (WORD b = 0; b < extra; ++b) in.byte();
    d.controls.push_back(c);
  }
  return d;
}

const BYTE* find_resource(LPCTSTR type, LPCTSTR name, WORD language, DWORD* size = nullptr) {
  HMODULE module = GetModuleHandle(nullptr);
  HRSRC found = FindResourceEx(module, type, name, language);
  if (found == nullptr) return nullptr;
  if (size != nullptr) *size = SizeofResource(module, found);
  return static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
}

constexpr WORD kEnglishUS = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033
constexpr WORD kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);     // 1041
constexpr WORD kLanguage = kWide ? kEnglishUS : kJapanese;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

TEST(DialogTemplates, MainDialogIsStoredAsItsBuildDefinesIt) {
  const BYTE* data = find_resource(RT_DIALOG, TEXT("DLG1"), kLanguage);
  ASSERT_NE(data, nullptr) << "no DLG1 under language " << kLanguage;
  // Resizable and maximisable: the drawing and the list grow with the frame.
  DialogTemplate expected{!kWide, 0x80cf0040, WS_EX_DLGMODALFRAME, 0, 0, 384, 349, "", "", "Leafscope",
                          9, -1, -1, -1, "ＭＳ 明朝", {}};
  if (!kWide) {
    expected.weight = 0;
    expected.italic = 0;
    expected.charset = 1;
  }
  const std::string list_class = kWide ? "SYSLISTVIEW32" : "SysListView32";
  expected.controls = {
      {100, "Static", "", kChild | SS_LEFT | SS_NOTIFY | SS_SUNKEN, 0, 7, 7, 370, 180},
      {110, list_class, "ListView100", kChild | WS_BORDER | LVS_REPORT, 0, 7, 194, 370, 120},
      {IDOK, "Button", "CPUID値表示", kChild | BS_DEFPUSHBUTTON, 0, 131, 328, 54, 14},
      {IDCANCEL, "Button", "終了", kChild | BS_PUSHBUTTON, 0, 199, 328, 54, 14},
  };
  EXPECT_EQ(describe(read_template(data)), describe(expected));
}

TEST(DialogTemplates, RegisterDialogIsStoredAsItsBuildDefinesIt) {
  const BYTE* data = find_resource(RT_DIALOG, TEXT("CPUID_DLG"), kLanguage);
  ASSERT_NE(data, nullptr) << "no CPUID_DLG under language " << kLanguage;
  DialogTemplate expected{false, 0x80ce0040, WS_EX_DLGMODALFRAME, 0, 0, 507, 349, "", "", "CPUID実行結果",
                          9, -1, -1, -1, "ＭＳ 明朝", {}};
  expected.controls = {
      {-1, "Static", "ソケット", kChild | SS_LEFT | SS_NOTIFY, 0, 7, 7, 70, 12},
      {240, "ComboBox", "", kChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 81, 7, 78, 120},
      {200, "SYSLISTVIEW32", "", kChild | WS_BORDER | LVS_REPORT, 0, 7, 28, 493, 293},
      {IDOK, "Button", "閉じる(&C)", kChild | BS_DEFPUSHBUTTON, 0, 226, 328, 54, 14},
  };
  EXPECT_EQ(describe(read_template(data)), describe(expected));
}

// The English templates, under names of their own in both builds: the system's dialog font, the same
// controls as the Japanese ones, and the English forms of the catalogue's texts.
TEST(DialogTemplates, EnglishTemplatesUseTheSystemDialogFont) {
  struct Expected {
    LPCTSTR english, japanese;
    std::vector<std::pair<int, Text>> texts;
  };
  const Expected dialogs[] = {
      {TEXT("MAIN_DLG_EN"), TEXT("DLG1"), {{IDOK, Text::dialog_registers_button}, {IDCANCEL, Text::dialog_exit_button}}},
      {TEXT("REGISTER_DLG_EN"), TEXT("CPUID_DLG"), {{-1, Text::dialog_socket_label}, {IDOK, Text::dialog_close_button}}},
      {TEXT("FEATURE_DLG_EN"), TEXT("FEATURE_DLG"),
       {{IDC_FEATURE_SOCKET_LABEL, Text::dialog_feature_socket},
        {IDC_FEATURE_KIND_LABEL, Text::dialog_feature_kind},
        {IDC_FEATURE_FILTER_LABEL, Text::dialog_feature_filter},
        {IDOK, Text::dialog_close_button}}},
  };
  const Text captions[] = {Text::dialog_main_title, Text::dialog_register_title, Text::dialog_feature_title};
  for (std::size_t d = 0; d < std::size(dialogs); ++d) {
    const Expected& e = dialogs[d];
    const BYTE* english = find_resource(RT_DIALOG, e.english, kLanguage);
    const BYTE* japanese = find_resource(RT_DIALOG, e.japanese, kLanguage);
    ASSERT_NE(english, nullptr) << d;
    ASSERT_NE(japanese, nullptr) << d;
    const DialogTemplate en = read_template(english), ja = read_template(japanese);
    EXPECT_EQ(en.face, "MS Shell Dlg") << d;
    EXPECT_EQ(en.points, 8) << d;
    EXPECT_EQ(en.caption, tr_in(captions[d], Lang::en)) << d;
    EXPECT_EQ(en.style, ja.style) << d;
    ASSERT_EQ(en.controls.size(), ja.controls.size()) << d;
    for (std::size_t c = 0; c < en.controls.size(); ++c) {
      EXPECT_EQ(en.controls[c].id, ja.controls[c].id) << d << " " << c;
      EXPECT_EQ(en.controls[c].style, ja.controls[c].style) << d << " " << c;
      for (const auto& [id, text] : e.texts)
        if (id == en.controls[c].id) {
          EXPECT_EQ(en.controls[c].text, tr_in(text, Lang::en)) << d << " " << c;
        }
    }
  }
}

TEST(DialogTemplates, BothBuildsCarryTheManifest) {
  DWORD size = 0;
  const BYTE* data = find_resource(RT_MANIFEST, MAKEINTRESOURCE(1), kLanguage, &size);
  ASSERT_NE(data, nullptr);
  const std::string manifest(reinterpret_cast<const char*>(data), size);
  for (const char* part : {R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)", ">PerMonitorV2",
                           R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"})
    EXPECT_NE(manifest.find(part), std::string::npos) << part << " in\n" << manifest;
}

// ---------------------------------------------------------------------------------------------------
// The live dialogs. The main dialog runs modally on the test's thread, as the program runs it; a
// worker thread finds it, drives it with the messages a user's keys and clicks would send, and reads
// the controls back (same process, so plain SendMessage reaches them).

using Clock = std::chrono::steady_clock;

template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    Sleep(10);
  }
  return true;
}

tstring window_text(HWND window) {
  TCHAR buffer[256] = {};
  GetWindowText(window, buffer, 256);
  return buffer;
}

tstring class_name(HWND window) {
  TCHAR buffer[64] = {};
  GetClassName(window, buffer, 64);
  return buffer;
}

// A visible dialog of `thread` with that caption, or null.
HWND dialog_of(DWORD thread, const std::string& caption) {
  struct Search {
    tstring caption;
    HWND found;
  } search{to_tchar(caption), nullptr};
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        if (IsWindowVisible(window) && class_name(window) == TEXT("#32770") && window_text(window) == s->caption) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND wait_for_dialog(DWORD thread, const std::string& caption) {
  HWND found = nullptr;
  wait_until([&] { return (found = dialog_of(thread, caption)) != nullptr; });
  return found;
}

// A key as the user types it: to the focused control of the dialog, where the dialog's message loop
// hands it to the dialog manager.
void press(HWND dialog, UINT key) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  HWND target = dialog;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus != nullptr &&
      IsChild(dialog, info.hwndFocus))
    target = info.hwndFocus;
  PostMessage(target, WM_KEYDOWN, key, 1);
  PostMessage(target, WM_KEYUP, key, 0xC0000001);
}

// Ends every dialog of the thread, for a test that failed half way.
void close_dialogs(DWORD thread) {
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM) -> BOOL {
        if (class_name(window) == TEXT("#32770")) PostMessage(window, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
      },
      0);
}

// A list view as one text: every column with its header, width, format and sub-item, then every row
// with its lParam and cells.
tstring list_view_text(HWND list) {
  tstring out;
  const int columns = Header_GetItemCount(ListView_GetHeader(list));
  TCHAR buffer[1024];
  for (int c = 0; c < columns; ++c) {
    LVCOLUMN column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.pszText = buffer;
    column.cchTextMax = 1024;
    buffer[0] = 0;
    ListView_GetColumn(list, c, &column);
    out += TEXT("column ") + number(c) + TEXT(" '") + buffer + TEXT("' width ") + number(column.cx) +
           TEXT(" format ") + number(column.fmt) + TEXT(" sub-item ") + number(column.iSubItem) + TEXT("\n");
  }
  const int rows = ListView_GetItemCount(list);
  for (int r = 0; r < rows; ++r) {
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = r;
    ListView_GetItem(list, &item);
    out += TEXT("row ") + number(r) + TEXT(" param ") + number(item.lParam);
    for (int c = 0; c < columns; ++c) {
      buffer[0] = 0;
      ListView_GetItemText(list, r, c, buffer, 1024);
      out += TEXT(" | ") + tstring(buffer);
    }
    out += TEXT("\n");
  }
  return out;
}

// What list_view_text reads from a list filled with these columns and rows of core text.
tstring expected_list_text(const std::vector<ListColumn>& columns, const std::vector<std::vector<std::string>>& rows) {
  tstring out;
  for (std::size_t c = 0; c < columns.size(); ++c)
    out += TEXT("column ") + number(c) + TEXT(" '") + to_tchar(columns[c].text) + TEXT("' width ") +
           number(columns[c].width) + TEXT(" format ") + number(LVCFMT_LEFT) + TEXT(" sub-item ") + number(c) +
           TEXT("\n");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    out += TEXT("row ") + number(r) + TEXT(" param ") + number(r);
    for (const std::string& cell : rows[r]) out += TEXT(" | ") + to_tchar(cell);
    out += TEXT("\n");
  }
  return out;
}

tstring expected_summary_text(const SummaryList& summary) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t r = 0; r < summary.labels.size(); ++r) {
    std::vector<std::string> row{summary.labels[r]};
    for (const auto& cells : summary.cells) row.push_back(cells[r]);
    rows.push_back(row);
  }
  return expected_list_text(summary.columns, rows);
}

// The register list's columns as the dialog fits them to the list's width now, at `dpi`.
std::vector<ListColumn> register_columns_for(HWND list, int dpi) {
  RECT inside{};
  GetClientRect(list, &inside);
  return fitted_register_columns(static_cast<int>(inside.right), dpi);
}

tstring expected_register_text(const CPU_PKG& pkg, HWND list) {
  std::vector<std::vector<std::string>> rows;
  for (const RegisterRow& row : register_rows(pkg)) rows.push_back(register_cells(row));
  return expected_list_text(register_columns_for(list, display_dpi()), rows);
}

tstring socket_list_text(HWND sockets) {
  tstring out;
  const int count = ComboBox_GetCount(sockets);
  for (int i = 0; i < count; ++i) {
    TCHAR entry[64] = {};
    if (ComboBox_GetLBTextLen(sockets, i) < 64) ComboBox_GetLBText(sockets, i, entry);
    out += tstring(entry) + TEXT(",");
  }
  return out + TEXT(" selected ") + number(ComboBox_GetCurSel(sockets));
}

// Selects a socket as a click in the list box would: the selection, then its notification.
void select_socket(HWND dialog, int index) {
  HWND sockets = GetDlgItem(dialog, IDC_SOCKET_LIST);
  ComboBox_SetCurSel(sockets, index);
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_SOCKET_LIST, CBN_SELCHANGE), reinterpret_cast<LPARAM>(sockets));
}

// Paints the dialog and its controls now, on the dialog's thread.
void repaint(HWND dialog) {
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// The process's live GDI objects. GetGuiResources answers 0 under Wine, which keeps its GDI handle
// table where Windows does, behind the PEB's GdiSharedHandleTable (offset F8h in 64-bit processes):
// 65536 entries of 24 bytes whose type byte is nonzero while the handle is in use.
int live_gdi_objects() {
  if (const DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); count != 0)
    return static_cast<int>(count);
  struct HandleEntry {
    uint64_t object;
    uint32_t owner;
    uint16_t unique;
    uint8_t type, flags;
    uint64_t user;
  };
  static_assert(sizeof(HandleEntry) == 24);
  PROCESS_BASIC_INFORMATION process{};
  if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &process, sizeof process, nullptr) != 0)
    return -1;
  const auto* peb = reinterpret_cast<const BYTE*>(process.PebBaseAddress);
  const auto* table = *reinterpret_cast<const HandleEntry* const*>(peb + 0xF8);
  if (table == nullptr) return -1;
  int live = 0;
  for (int i = 0; i < 0x10000; ++i) live += table[i].type != 0;
  return live;
}

// The count once the dialog's thread has gone idle: two readings 100 ms apart agree.
int settled_gdi_objects() {
  int last = live_gdi_objects();
  for (int i = 0; i < 50; ++i) {
    Sleep(100);
    const int now = live_gdi_objects();
    if (now == last) break;
    last = now;
  }
  return last;
}

// Counts the WM_PAINT messages a dialog receives while it lives, by subclassing the dialog window.
class PaintCounter {
 public:
  explicit PaintCounter(HWND dialog) : dialog_(dialog) {
    paints_ = 0;
    original_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintCounter::proc)));
  }
  ~PaintCounter() { SetWindowLongPtr(dialog_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_)); }
  int paints() const { return paints_; }

 private:
  static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) ++paints_;
    return CallWindowProc(original_, window, message, wparam, lparam);
  }
  HWND dialog_;
  static inline std::atomic<int> paints_{0};
  static inline WNDPROC original_ = nullptr;
};

// The recorded machine, captured once for the whole program.
const CPU_SYS& recorded_system() {
  static const std::unique_ptr<CPU_SYS> sys = [] {
    RecordedMachine machine =
        RecordedMachine::load(std::string(LEAFSCOPE_TESTDATA) + "/fixtures/hwloc/Intel-Nehalem-2xXeon-X5550.raw");
    auto captured = std::make_unique<CPU_SYS>();
    capture_system(*captured, machine);
    return captured;
  }();
  return *sys;
}

// The drawing hands the device context back as it found it: its own pen and brush selected out again
// and deleted, the caller's selected back.
TEST(TopologyPaint, LeavesTheDeviceContextAsItFoundIt) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 400, 300);
  HPEN pen = CreatePen(PS_DOT, 1, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  const std::vector<PackageDrawing> layout = topology_layout(recorded_system(), 0, 0);
  const int before = live_gdi_objects();
  draw_topology(dc, layout);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
  EXPECT_EQ(live_gdi_objects(), before);
  SelectObject(dc, old_bitmap);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(bitmap);
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteDC(dc);
}

class LiveDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // As start-up does before any dialog: the list-view class must exist.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
  }

  void SetUp() override {
    ASSERT_EQ(sys().pkgMax, 2u);
    // The multibyte build's texts are code page 932; the test runs in a Japanese locale.
    if (!kWide) {
      ASSERT_EQ(GetACP(), 932u) << "run under LANG=ja_JP.UTF-8";
    }
  }

  static const CPU_SYS& sys() { return recorded_system(); }

  // Opens the main dialog on this thread and runs `drive` on a worker with the dialog's window; then
  // presses Esc, unless `drive` closed it already, and checks that the dialog ended.
  void with_main_dialog(const std::function<void(HWND)>& drive) { with_main_dialog(sys(), drive); }

  static void with_main_dialog(const CPU_SYS& machine, const std::function<void(HWND)>& drive) {
    const DWORD ui_thread = GetCurrentThreadId();
    std::atomic<bool> returned{false};
    std::thread worker([&] {
      HWND main = nullptr;
      wait_until([&] { return returned || (main = dialog_of(ui_thread, "Leafscope")) != nullptr; });
      if (main == nullptr) {
        ADD_FAILURE() << "the main dialog did not appear";
        close_dialogs(ui_thread);
        return;
      }
      drive(main);
      if (IsWindow(main)) press(main, VK_ESCAPE);
      if (!wait_until([&] { return !IsWindow(main); })) {
        ADD_FAILURE() << "the main dialog did not end";
        close_dialogs(ui_thread);
      }
    });
    show_main_dialog(GetModuleHandle(nullptr), machine);
    returned = true;
    worker.join();
  }
};

// Glyphs missing from a font show as boxes; empty when the font has every character of `text`.
std::string missing_glyphs(HDC dc, const std::wstring& text) {
  std::vector<WORD> glyphs(text.size());
  GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
  std::wstring missing;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (glyphs[i] == 0xFFFF) missing += text[i];
  if (missing.empty()) return {};
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  return "'" + utf8(face, wcslen(face)) + "' lacks '" + utf8(missing.data(), missing.size()) + "'";
}

// Text widths as the list view measures them.
TextMeasure list_string_width(HWND list) {
  return [list](const std::string& text) {
    const tstring t = to_tchar(text);
    return TextSize{static_cast<int>(SendMessage(list, LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(t.c_str()))), 0};
  };
}

CPU_SYS recorded(const std::string& path) {
  RecordedMachine recording = RecordedMachine::load(std::string(LEAFSCOPE_TESTDATA) + "/fixtures/" + path);
  CPU_SYS machine;
  capture_system(machine, recording);
  return machine;
}

// The summary laid out as the dialog lays it out for the list's client width now, at `dpi`.
SummaryRows laid_out(HWND list, const CPU_SYS& machine, int dpi = display_dpi()) {
  RECT client{};
  GetClientRect(list, &client);
  const TextMeasure measure = list_string_width(list);
  return summary_rows(displayed_summary(machine, summary_list(machine), measure, dpi), measure, client.right, dpi);
}

// What of the summary list is out of sight: a cell that its column cuts (the columns' widths now),
// a column past the list's right edge, a row below its bottom edge, the list past the dialog's.
std::string summary_faults(HWND main, const CPU_SYS& machine) {
  HWND list = GetDlgItem(main, IDC_SUMMARY_LIST);
  std::string faults;
  const SummaryRows rows = laid_out(list, machine);
  std::vector<int> widths;
  for (std::size_t c = 0; c < rows.list.columns.size(); ++c) widths.push_back(ListView_GetColumnWidth(list, static_cast<int>(c)));
  for (const CutCell& cut : cut_cells(rows.list, widths, list_string_width(list), display_dpi()))
    appendf(faults, "row %d column %d cut: %s\n", cut.row, cut.column, cut.text.c_str());
  RECT client{};
  GetClientRect(list, &client);
  const int rows_shown = ListView_GetItemCount(list);
  if (rows_shown != static_cast<int>(rows.list.labels.size()))
    appendf(faults, "%d rows, not %llu\n", rows_shown, static_cast<unsigned long long>(rows.list.labels.size()));
  int total = 0;
  for (const ListColumn& column : rows.list.columns) total += column.width;
  for (int r = 0; r < rows_shown; ++r) {
    RECT row{};
    ListView_GetItemRect(list, r, &row, LVIR_BOUNDS);
    if (row.top < 0 || row.bottom > client.bottom) appendf(faults, "row %d at %ld-%ld out of sight\n", r, row.top, row.bottom);
    // Where the columns fit, none runs past the list's right edge; many sockets scroll instead.
    if (total <= client.right && row.right > client.right)
      appendf(faults, "row %d ends at %ld, past %ld\n", r, row.right, client.right);
  }
  RECT dialog{};
  GetClientRect(main, &dialog);
  const RECT placed = rect_in_dialog(main, list);
  if (!faults.empty()) {
    RECT header{};
    GetWindowRect(ListView_GetHeader(list), &header);
    const RECT area = rect_in_dialog(main, GetDlgItem(main, IDC_TOPOLOGY));
    appendf(faults, "list %ld,%ld-%ld,%ld client %ldx%ld header %ld; drawing %ld-%ld; dialog %ldx%ld\n", placed.left,
            placed.top, placed.right, placed.bottom, client.right, client.bottom, header.bottom - header.top, area.top,
            area.bottom, dialog.right, dialog.bottom);
  }
  if (placed.right > dialog.right || placed.bottom > dialog.bottom) faults += "the list leaves the dialog\n";
  return faults;
}

bool has_control_character(const tstring& text) {
  for (TCHAR c : text)
    if (static_cast<unsigned>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

TEST_F(LiveDialog, SummaryListShowsTheSummaryModel) {
  with_main_dialog([&](HWND main) {
    HWND list = GetDlgItem(main, IDC_SUMMARY_LIST);
    const SummaryList summary = laid_out(list, sys()).list;
    const tstring shown = list_view_text(list);
    EXPECT_EQ(shown, expected_summary_text(summary));
    // The cells read back without the tabs and line feeds of the summary file's texts, and the
    // columns are wider than the fixed 144 pixels (at 96 DPI) where their texts need it.
    tstring cells;
    for (int r = 0; r < ListView_GetItemCount(list); ++r)
      for (int c = 0; c < 3; ++c) {
        TCHAR buffer[1024] = {};
        ListView_GetItemText(list, r, c, buffer, 1024);
        cells += buffer;
      }
    EXPECT_FALSE(has_control_character(cells));
    EXPECT_NE(cells.find(TEXT("Family 6,Model a,Stepping 5")), tstring::npos);
    EXPECT_GT(ListView_GetColumnWidth(list, 1), scaled(144, display_dpi()));

    // The second socket header spelled out in the build's own encoding; ソ is 83h 5Ch in code page 932.
    TCHAR header[32] = {};
    LVCOLUMN column{};
    column.mask = LVCF_TEXT;
    column.pszText = header;
    column.cchTextMax = 32;
    ListView_GetColumn(list, 2, &column);
#ifdef UNICODE
    EXPECT_EQ(tstring(header), tstring(L"\x30BD\x30B1\x30C3\x30C8" L"1"));
#else
    EXPECT_EQ(tstring(header), tstring("\x83\x5C\x83\x50\x83\x62\x83\x67" "1"));
#endif
    EXPECT_EQ(class_name(list), TEXT("SysListView32"));
    EXPECT_EQ(window_text(main), TEXT("Leafscope"));

    // The Japanese texts have glyphs in the dialog's font, so they do not show as boxes.
    HDC dc = GetDC(main);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(main, WM_GETFONT, 0, 0)));
    EXPECT_EQ(missing_glyphs(dc, L"名称コア数スレッド命令データキャッシュ拡張値表示終了ソケット"), "");
    SelectObject(dc, previous);
    ReleaseDC(main, dc);
  });
}

TEST_F(LiveDialog, RegisterDialogListsTheChosenSocket) {
  const DWORD ui_thread = GetCurrentThreadId();
  with_main_dialog([&](HWND main) {
    press(main, VK_RETURN);  // Enter is the register button
    HWND registers = wait_for_dialog(ui_thread, tr(Text::dialog_register_title));
    ASSERT_NE(registers, nullptr) << "Enter did not open the register dialog";
    EXPECT_EQ(GetWindow(registers, GW_OWNER), main);
    // The main dialog centred on the screen's work area, the register dialog on the main dialog, not
    // at their corners.
    RECT work{}, owner{}, own{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(main, &owner);
    GetWindowRect(registers, &own);
    EXPECT_NEAR((owner.left + owner.right) / 2, (work.left + work.right) / 2, 2);
    EXPECT_NEAR((owner.top + owner.bottom) / 2, (work.top + work.bottom) / 2, 2);
    EXPECT_NEAR((own.left + own.right) / 2, (owner.left + owner.right) / 2, 2);
    EXPECT_NEAR((own.top + own.bottom) / 2, (owner.top + owner.bottom) / 2, 2);
    HWND list = GetDlgItem(registers, IDC_REGISTER_LIST);
    const tstring package0 = expected_register_text(*sys().pkg[0], list);
    const tstring package1 = expected_register_text(*sys().pkg[1], list);
    ASSERT_NE(package0, package1);  // the APIC ids differ, so a change of socket shows
    EXPECT_EQ(socket_list_text(GetDlgItem(registers, IDC_SOCKET_LIST)), TEXT("0,1, selected 0"));
    // Tab goes round the socket list, the register rows and the close button.
    std::vector<HWND> stops;
    for (HWND at = GetNextDlgTabItem(registers, nullptr, FALSE); at != nullptr && stops.size() < 8;
         at = GetNextDlgTabItem(registers, at, FALSE)) {
      if (!stops.empty() && at == stops.front()) break;
      stops.push_back(at);
    }
    EXPECT_EQ(stops, (std::vector<HWND>{GetDlgItem(registers, IDC_SOCKET_LIST), list, GetDlgItem(registers, IDOK)}));
    EXPECT_EQ(GetDlgItem(registers, IDC_KIND_LIST), nullptr) << "a kind list on a machine of one kind";
    EXPECT_EQ(list_view_text(list), package0);
    select_socket(registers, 1);
    EXPECT_EQ(list_view_text(list), package1);
    select_socket(registers, 0);
    EXPECT_EQ(list_view_text(list), package0);
    select_socket(registers, 1);

    // A larger frame grows the register list by as much, and the close button follows the bottom edge.
    RECT list_before{}, frame{}, list_after{}, button_before{}, button_after{};
    GetWindowRect(list, &list_before);
    GetWindowRect(GetDlgItem(registers, IDOK), &button_before);
    GetWindowRect(registers, &frame);
    // The template's size is the smallest the frame can be dragged to, where no column is hidden.
    MINMAXINFO limits{};
    SendMessage(registers, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(std::make_pair(limits.ptMinTrackSize.x, limits.ptMinTrackSize.y),
              std::make_pair(frame.right - frame.left, frame.bottom - frame.top));
    SetWindowPos(registers, nullptr, 0, 0, frame.right - frame.left + 120, frame.bottom - frame.top + 80,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT grown{};
    GetWindowRect(registers, &grown);
    EXPECT_GT(grown.right - grown.left, frame.right - frame.left) << "the frame did not grow";
    const int dx = (grown.right - grown.left) - (frame.right - frame.left);
    const int dy = (grown.bottom - grown.top) - (frame.bottom - frame.top);
    GetWindowRect(list, &list_after);
    GetWindowRect(GetDlgItem(registers, IDOK), &button_after);
    EXPECT_EQ(std::make_pair(list_after.right - list_after.left, list_after.bottom - list_after.top),
              std::make_pair(list_before.right - list_before.left + dx, list_before.bottom - list_before.top + dy));
    EXPECT_EQ(button_after.top, button_before.top + dy);
    // The columns take the width the list gained.
    EXPECT_EQ(list_view_text(list), expected_register_text(*sys().pkg[1], list)) << "the rows read back after the resize";
    EXPECT_NE(list_view_text(list), package1) << "the columns kept their widths";

    press(registers, VK_ESCAPE);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(registers); })) << "Esc did not close the register dialog";

    // Opened again it starts with package 0; its close button ends it, and the main dialog's exit
    // button ends the main dialog.
    PostMessage(GetDlgItem(main, IDOK), BM_CLICK, 0, 0);
    registers = wait_for_dialog(ui_thread, tr(Text::dialog_register_title));
    ASSERT_NE(registers, nullptr) << "the register button did not open the register dialog";
    EXPECT_EQ(list_view_text(GetDlgItem(registers, IDC_REGISTER_LIST)), package0);
    PostMessage(GetDlgItem(registers, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(registers); })) << "閉じる did not close the register dialog";
    PostMessage(GetDlgItem(main, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(main); })) << "終了 did not end the main dialog";
  });
}

TEST_F(LiveDialog, RepaintingLeavesNoGdiObjectBehind) {
  with_main_dialog([&](HWND main) {
    repaint(main);  // the controls' first paint may keep fonts and brushes of their own
    const int before = settled_gdi_objects();
    HPEN probe = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    ASSERT_EQ(settled_gdi_objects(), before + 1) << "the count does not see a new pen";
    DeleteObject(probe);
    ASSERT_EQ(settled_gdi_objects(), before) << "the count does not see a deleted pen";

    int paints = 0;
    {
      const PaintCounter counter(main);
      for (int i = 0; i < 200; ++i) repaint(main);
      paints = counter.paints();
    }
    EXPECT_GE(paints, 200);
    EXPECT_EQ(settled_gdi_objects(), before);

    PostMessage(main, WM_SYSCOMMAND, SC_CLOSE, 0);  // the caption's close box
    EXPECT_TRUE(wait_until([&] { return !IsWindow(main); })) << "the close box did not end the main dialog";
  });
}

// ---------------------------------------------------------------------------------------------------
// The drawing on the X screen. dialog_test.sh photographs the screen when this test writes "ready" in
// LEAFSCOPE_SCREENSHOT_DIR and hands the picture back as screen.ppm.

struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
constexpr Rgb kRed{kOutlineColour.red, kOutlineColour.green, kOutlineColour.blue};
constexpr Rgb kGreen{kHatchColour.red, kHatchColour.green, kHatchColour.blue};
constexpr Rgb kWhite{255, 255, 255};  // the paint context's background, behind the hatch and the texts

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  Rgb at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// A binary PPM (P6, 8 bits per channel), as ImageMagick's import writes it.
Picture read_ppm(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  Picture picture;
  int maxval = 0;
  file >> magic >> picture.width >> picture.height >> maxval;
  file.get();
  if (magic != "P6" || maxval != 255 || picture.width <= 0 || picture.height <= 0) return {};
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  file.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
  return file ? picture : Picture{};
}

struct Box {
  int left, top, right, bottom;  // right and bottom exclusive
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Collects what the picture gets wrong, a line per kind of fault with its count and first pixel.
class Faults {
 public:
  void check(const std::string& what, bool ok, int x, int y, const Picture& picture) {
    if (ok) return;
    Entry& e = entries_[what];
    if (e.count++ == 0) {
      const Rgb c = picture.at(x, y);
      e.first = strf("(%d,%d) is %d,%d,%d", x, y, c.r, c.g, c.b);
    }
  }
  void require(const std::string& what, bool ok) {
    if (!ok) entries_[what].count++;
  }
  std::string text() const {
    std::string out;
    for (const auto& [what, e] : entries_)
      appendf(out, "%s: %d faults%s%s\n", what.c_str(), e.count, e.first.empty() ? "" : ", first ", e.first.c_str());
    return out;
  }

 private:
  struct Entry {
    int count = 0;
    std::string first;
  };
  std::map<std::string, Entry> entries_;
};

// The part of the screen that shows the drawing: the area's client rectangle.
struct Clip {
  Box box;
  bool in(int x, int y) const { return box.contains(x, y); }
};

// The outline Rectangle draws with a one-pixel pen: the rectangle's edge pixels, right and bottom
// exclusive; only those the clip shows.
void check_outline(Faults& faults, const std::string& what, const Picture& p, const Box& b, const Clip& clip) {
  auto check = [&](int x, int y) {
    if (clip.in(x, y)) faults.check(what + " outline", p.at(x, y) == kRed, x, y, p);
  };
  for (int x = b.left; x < b.right; ++x) {
    check(x, b.top);
    check(x, b.bottom - 1);
  }
  for (int y = b.top; y < b.bottom; ++y) {
    check(b.left, y);
    check(b.right - 1, y);
  }
}

bool dark(const Rgb& c) { return c.r >= 0 && c.r < 128 && c.g < 128 && c.b < 128; }

// A text in full sight has ink where the layout puts it.
void check_text(Faults& faults, const std::string& what, const Picture& p, const Box& b, const Clip& clip) {
  if (!clip.in(b.left, b.top) || !clip.in(b.right - 1, b.bottom - 1)) return;
  bool ink = false;
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x) ink = ink || dark(p.at(x, y));
  faults.require(what + " has no dark pixel where its text goes", ink);
}

Rgb hatch_colour(int hatch) {
  const DrawColour& c = kKindHatchColours[static_cast<std::size_t>(hatch) % std::size(kKindHatchColours)];
  return {c.red, c.green, c.blue};
}

// `origin` is the screen position of the picture's pixel (0, 0), that is the area's client origin
// less the scroll position; `clip` the area's client rectangle on the screen.
std::string drawing_faults(const Picture& p, const TopologyView& view, POINT origin, const Clip& clip,
                           const std::function<SIZE(const std::string&)>& extent, int dpi) {
  Faults faults;
  const TextMeasure measure = [&extent](const std::string& text) {
    const SIZE size = extent(text);
    return TextSize{static_cast<int>(size.cx), static_cast<int>(size.cy)};
  };
  auto box = [&](const DrawRect& r) {
    return Box{origin.x + r.left, origin.y + r.top, origin.x + r.right, origin.y + r.bottom};
  };
  auto text_box = [&](const DrawLabel& t) {
    const SIZE size = extent(t.text);
    return Box{origin.x + t.x, origin.y + t.y, origin.x + t.x + size.cx, origin.y + t.y + size.cy};
  };
  int seen = 0;
  for (std::size_t k = 0; k < view.packages.size(); ++k) {
    const PackageDrawing& package = view.packages[k];
    const std::string name = strf("package %d", static_cast<int>(k));
    const Box frame = box(package.frame);
    if (frame.right <= clip.box.left || frame.left >= clip.box.right || frame.bottom <= clip.box.top ||
        frame.top >= clip.box.bottom)
      continue;
    ++seen;
    check_outline(faults, name + " frame", p, frame, clip);
    check_text(faults, name + " label", p, text_box(package.label), clip);
    // The label stands on the dialog's ground, not on a white box of its own.
    const Box label = text_box(package.label);
    for (int y = label.top; y < label.bottom; ++y)
      for (int x = label.left; x < label.right; ++x)
        if (clip.in(x, y)) faults.check(name + " label on white", !(p.at(x, y) == kWhite), x, y, p);
    // The frame is drawn with the null brush: the margin above the boxes stays unfilled.
    const int first_row = package.cores.empty() ? frame.bottom - 1 : box(package.cores.front().box).top;
    for (int y = frame.top + 1; y < first_row; ++y)
      for (int x = frame.left + 1; x < frame.right - 1; ++x)
        if (clip.in(x, y)) faults.check(name + " frame filled", !(p.at(x, y) == kGreen), x, y, p);
    for (std::size_t c = 0; c < package.cores.size(); ++c) {
      const CoreDrawing& core = package.cores[c];
      const std::string core_name = strf("%s core %d", name.c_str(), static_cast<int>(c));
      const Box b = box(core.box);
      // Boxes in full sight only: a box cut by the area's edge has no whole hatch line to find.
      if (!clip.in(b.left, b.top) || !clip.in(b.right - 1, b.bottom - 1)) continue;
      check_outline(faults, core_name, p, b, clip);
      std::vector<Box> texts;
      for (const DrawLabel& n : core.numbers) {
        texts.push_back(text_box(n));
        check_text(faults, core_name + " number " + n.text, p, texts.back(), clip);
        faults.require(core_name + " number " + n.text + " keeps no margin inside its box",
                       inside_box(n, core.box, scaled(kNumberMargin, dpi), measure));
      }
      for (const DrawLabel& n : core.kind) {
        texts.push_back(text_box(n));
        check_text(faults, core_name + " kind " + n.text, p, texts.back(), clip);
        faults.require(core_name + " kind " + n.text + " stands on its box's edge",
                       inside_box(n, core.box, scaled(kNumberMargin, dpi), measure));
      }
      // From a line's first text to its last the ground is plain: no hatch between the letters and numbers.
      for (const Box& t : texts) {
        Box line = t;
        for (const Box& other : texts)
          if (other.top == t.top) {
            line.left = std::min(line.left, other.left);
            line.right = std::max(line.right, other.right);
          }
        for (int y = line.top; y < line.bottom; ++y)
          for (int x = line.left; x < line.right; ++x)
            if (clip.in(x, y)) faults.check(core_name + " hatch between its texts", !(p.at(x, y) == hatch_colour(core.hatch)), x, y, p);
      }
      auto under_text = [&](int x, int y) {
        for (const Box& t : texts)
          if (x >= t.left - 1 && x <= t.right && y >= t.top - 1 && y <= t.bottom) return true;
        return false;
      };
      // Inside the outline: the kind's cross hatch on the background, with at least one whole line
      // each way.
      const Rgb hatch = hatch_colour(core.hatch);
      const Box inside{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
      bool hatch_row = false, hatch_column = false;
      for (int y = inside.top; y < inside.bottom; ++y) {
        bool whole = true;
        for (int x = inside.left; x < inside.right; ++x) {
          if (under_text(x, y)) {
            whole = false;
            continue;
          }
          const Rgb c = p.at(x, y);
          faults.check(core_name + " inside neither hatch nor background", c == hatch || c == kWhite, x, y, p);
          whole = whole && c == hatch;
        }
        hatch_row = hatch_row || whole;
      }
      for (int x = inside.left; x < inside.right; ++x) {
        bool whole = true;
        for (int y = inside.top; y < inside.bottom; ++y) whole = whole && (under_text(x, y) || p.at(x, y) == hatch);
        hatch_column = hatch_column || whole;
      }
      faults.require(core_name + " has no whole hatch row", hatch_row);
      faults.require(core_name + " has no whole hatch column", hatch_column);
    }
  }
  faults.require("no package frame in sight", seen > 0);
  return faults.text();
}

// The view the main dialog lays out for its drawing area, computed again from the same inputs.
TopologyView expected_view(HWND area, const CPU_SYS& machine, int dpi = display_dpi()) {
  RECT client{};
  GetClientRect(area, &client);
  // The client area less the scroll bars that the dialog shows, plus them again.
  const LONG_PTR style = GetWindowLongPtr(area, GWL_STYLE);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  const int width = client.right + ((style & WS_VSCROLL) ? bar : 0);
  const int height = client.bottom + ((style & WS_HSCROLL) ? bar : 0);
  return topology_view(machine, core_kind_labels(machine), width, height, measure_in(area), bar, dpi);
}

// Photographs the screen through dialog_test.sh: writes "ready" with the picture's name, waits for
// the photograph and hands the file back for the next one.
Picture photograph(const std::string& dir, const std::string& name, HWND crop = nullptr) {
  const std::string ready = dir + "/ready", shot = dir + "/" + name + ".ppm";
  {
    std::ofstream out(ready + ".tmp", std::ios::binary);
    out << name << "\n";
    // The reader's copy shows that window alone.
    RECT r{};
    if (crop != nullptr && GetWindowRect(crop, &r))
      out << strf("%ldx%ld+%ld+%ld", r.right - r.left, r.bottom - r.top, r.left, r.top) << "\n";
  }
  std::rename((ready + ".tmp").c_str(), ready.c_str());
  const bool arrived = wait_until([&] { return std::ifstream(shot).good(); }, std::chrono::seconds(30));
  Picture picture = arrived ? read_ppm(shot) : Picture{};
  std::remove(ready.c_str());
  EXPECT_TRUE(arrived) << "no photograph of the screen arrived at " << shot;
  EXPECT_TRUE(!arrived || picture.width > 0) << "unreadable " << shot;
  return picture;
}

// Checks the drawing area of `main` on the screen against the view, at the current scroll position.
void check_drawing(HWND main, const CPU_SYS& machine, const std::string& dir, const std::string& picture_name,
                   const TopologyView& view, int dpi = display_dpi()) {
  HWND area = GetDlgItem(main, IDC_TOPOLOGY);
  repaint(main);
  Sleep(500);  // until Wine's X requests have reached the server
  POINT client_origin{0, 0};
  ClientToScreen(area, &client_origin);
  RECT client{};
  GetClientRect(area, &client);
  const int x = GetScrollPos(area, SB_HORZ) * view.horizontal_bar, y = GetScrollPos(area, SB_VERT) * view.vertical_bar;
  const Clip clip{{client_origin.x, client_origin.y, client_origin.x + client.right, client_origin.y + client.bottom}};
  HDC dc = GetDC(area);
  // The drawing's texts are in the dialog's font, at every DPI.
  const HGDIOBJ previous_font = SelectObject(dc, drawing_font(area));
  const std::string label = trf(Text::socket, 0);
  std::wstring wide_label(label.size(), L'\0');
  wide_label.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, label.data(), static_cast<int>(label.size()), wide_label.data(),
                          static_cast<int>(wide_label.size()))));
  EXPECT_EQ(missing_glyphs(dc, wide_label), "") << "the labels would show as boxes";
  auto extent = [dc](const std::string& text) {
    const tstring t = to_tchar(text);
    SIZE size{};
    GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &size);
    return size;
  };
  const Picture picture = photograph(dir, picture_name, main);
  if (picture.width > 0) {
    EXPECT_EQ(drawing_faults(picture, view, POINT{client_origin.x - x, client_origin.y - y}, clip, extent, dpi), "")
        << picture_name << " scrolled to " << x << "," << y;
  }
  SelectObject(dc, previous_font);
  ReleaseDC(area, dc);
  (void)machine;
}

const char* screenshot_dir() { return std::getenv("LEAFSCOPE_SCREENSHOT_DIR"); }

TEST_F(LiveDialog, DrawingOnTheScreenFollowsTheLayout) {
  if (screenshot_dir() == nullptr) GTEST_SKIP() << "needs a photograph of the X screen: run through dialog_test.sh";
  with_main_dialog([&](HWND main) {
    HWND area = GetDlgItem(main, IDC_TOPOLOGY);
    const TopologyView view = expected_view(area, sys());
    // This machine fits the area: the fixed layout, where it always stood, and no scroll bar.
    EXPECT_TRUE(view.fixed_layout);
    EXPECT_EQ(view.packages, topology_layout(sys(), 0, 0, display_dpi()));
    EXPECT_FALSE(GetWindowLongPtr(area, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
    check_drawing(main, sys(), screenshot_dir(), picture_name("main_dialog"), view);
  });
}

// The summary list's row labels and their header cell stay in sight when the list scrolls sideways:
// the label column and the header's first cell on the screen read the same before and after a
// scroll by more than the column's width.
TEST_F(LiveDialog, SummaryLabelsStayWhenTheListScrollsSideways) {
  if (screenshot_dir() == nullptr) GTEST_SKIP() << "needs a photograph of the X screen: run through dialog_test.sh";
  const CPU_SYS machine = recorded("hwloc/Intel-IvyBridge-12xXeon-E5-4620v2.raw");
  with_main_dialog(machine, [&](HWND main) {
    HWND list = GetDlgItem(main, IDC_SUMMARY_LIST);
    const int width = ListView_GetColumnWidth(list, 0);
    RECT last_row{}, client{};
    ListView_GetItemRect(list, ListView_GetItemCount(list) - 1, &last_row, LVIR_BOUNDS);
    GetClientRect(list, &client);
    last_row.bottom = std::min(last_row.bottom, client.bottom - GetSystemMetrics(SM_CYHSCROLL));
    RECT first_row{};
    ListView_GetItemRect(list, 0, &first_row, LVIR_BOUNDS);
    POINT origin{0, first_row.top};
    ClientToScreen(list, &origin);
    RECT header{};
    GetWindowRect(ListView_GetHeader(list), &header);
    // Both without the column's right edge, where the list draws a divider only in its header.
    const struct {
      const char* what;
      Box box;
      int ink;  // dark pixels at least, so that the texts are there to compare
    } regions[] = {
        {"label column", {origin.x, origin.y, origin.x + width - 2, origin.y + (last_row.bottom - first_row.top)}, 100},
        {"header cell", {origin.x, static_cast<int>(header.top), origin.x + width - 2, static_cast<int>(header.bottom)},
         20},
    };
    auto pixels = [](const Picture& p, const Box& b) {
      std::vector<Rgb> out;
      for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) out.push_back(p.at(x, y));
      return out;
    };
    repaint(main);
    Sleep(300);
    const Picture before = photograph(screenshot_dir(), picture_name("summary_before"));
    SendMessage(list, LVM_SCROLL, static_cast<WPARAM>(width + 60), 0);
    ASSERT_GT(GetScrollPos(list, SB_HORZ), 0) << "the list did not scroll";
    repaint(main);
    Sleep(300);
    const Picture after = photograph(screenshot_dir(), picture_name("summary_scrolled"));
    if (before.width == 0 || after.width == 0) return;
    for (const auto& region : regions) {
      const std::vector<Rgb> a = pixels(before, region.box), b = pixels(after, region.box);
      int differ = 0, ink = 0;
      for (std::size_t i = 0; i < a.size(); ++i) {
        differ += !(a[i] == b[i]);
        ink += dark(a[i]);
      }
      EXPECT_GT(ink, region.ink) << "no text in the " << region.what << " at " << region.box.left << "," << region.box.top
                         << "-" << region.box.right << "," << region.box.bottom;
      EXPECT_EQ(differ, 0) << "of " << a.size() << " pixels of the " << region.what;
    }
  });
}

// At the usual size every summary cell shows its whole text and every row is in sight, the
// hypervisor's included, on a one-socket desktop, a hybrid and a virtual machine.
class SummaryInSight : public LiveDialog, public ::testing::WithParamInterface<const char*> {};

TEST_P(SummaryInSight, EveryCellWholeAndEveryRowInSight) {
  const CPU_SYS machine = recorded(GetParam());
  with_main_dialog(machine, [&](HWND main) {
    EXPECT_EQ(summary_faults(main, machine), "");
    HWND list = GetDlgItem(main, IDC_SUMMARY_LIST);
    EXPECT_EQ(list_view_text(list), expected_summary_text(laid_out(list, machine).list));
    const bool virtual_machine = summary_list(machine).labels.size() > 11;
    if (virtual_machine) {
      TCHAR label[64] = {};
      ListView_GetItemText(list, ListView_GetItemCount(list) - 1, 0, label, 64);
      TCHAR cell[256] = {};
      ListView_GetItemText(list, ListView_GetItemCount(list) - 1, 1, cell, 256);
      EXPECT_EQ(tstring(label) + TEXT(" ") + cell, to_tchar(tr(Text::label_virtual_machine) + std::string(" KVMKVMKVM (KVM)")));
    }
    std::string name = GetParam();
    name = name.substr(name.rfind('/') + 1);
    if (screenshot_dir() != nullptr)
      photograph(screenshot_dir(), picture_name("summary_" + name.substr(0, name.rfind('.'))), main);
  });
}

INSTANTIATE_TEST_SUITE_P(Recorded, SummaryInSight,
                         ::testing::Values("libcpuid/intel/x86-64/haswell/intel-core-i7-4770-cpu.raw",
                                           "libcpuid/intel/x86-64/raptor-cove/13th-gen-intel-core-i9-13900k.raw",
                                           "this-machine/AMD-EPYC-KVM-15cpu.raw"));

// The clipboard's Unicode text, as UTF-8; empty when it holds none.
std::string clipboard_text() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = utf8(wide, wcslen(wide));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void clear_clipboard() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

// The control that has the keyboard focus on the dialog's thread.
HWND focus_of(HWND dialog) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) ? info.hwndFocus : nullptr;
}

// Ctrl+C as the dialog's message loop hands it to the focused list, once translated.
void press_ctrl_c(HWND list) { PostMessage(list, WM_CHAR, 0x03, 0x002E0001); }

// The main dialog copies its summary as tab-separated text (the selected rows with Ctrl+C, every row
// from the menu), Tab visits every control, the list and the drawing included, and the window
// carries the program's icon in both sizes.
TEST_F(LiveDialog, MainDialogCopiesAndTakesTheKeyboard) {
  with_main_dialog([&](HWND main) {
    HWND list = GetDlgItem(main, IDC_SUMMARY_LIST);
    EXPECT_NE(SendMessage(main, WM_GETICON, ICON_BIG, 0), 0) << "no large icon";
    EXPECT_NE(SendMessage(main, WM_GETICON, ICON_SMALL, 0), 0) << "no small icon";
    for (int id : {IDOK, IDC_FEATURES, IDCANCEL})
      EXPECT_NE(window_text(GetDlgItem(main, id)).find(TEXT('&')), tstring::npos) << "no mnemonic on button " << id;

    std::vector<int> visited;
    for (int i = 0; i < 7; ++i) {
      // Tab as the keyboard types it, to the window that has the focus.
      INPUT keys[2] = {};
      keys[0].type = keys[1].type = INPUT_KEYBOARD;
      keys[0].ki.wVk = keys[1].ki.wVk = VK_TAB;
      keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
      SetForegroundWindow(main);
      SendInput(2, keys, sizeof(INPUT));
      HWND focus = nullptr;
      wait_until([&] { return (focus = focus_of(main)) != nullptr && (visited.empty() || GetDlgCtrlID(focus) != visited.back()); },
                 std::chrono::milliseconds(2000));
      visited.push_back(focus == nullptr ? 0 : GetDlgCtrlID(focus));
    }
    for (int id : {IDC_TOPOLOGY, IDC_SUMMARY_LIST, IDOK, IDC_FEATURES, IDCANCEL})
      EXPECT_NE(std::find(visited.begin(), visited.end(), id), visited.end())
          << "Tab never reaches control " << id << "; it visits " << ::testing::PrintToString(visited) << " style "
          << std::hex << GetWindowLongPtr(GetDlgItem(main, id), GWL_STYLE) << " code "
          << SendMessage(GetDlgItem(main, id), WM_GETDLGCODE, 0, 0);

    const SummaryRows rows = laid_out(list, sys());
    const SummaryList shown = displayed_summary(sys(), summary_list(sys()), list_string_width(list), display_dpi());
    // The brand's last row (a continuation where the brand takes two) and the core count's row: each
    // of the summary's rows once, whole.
    const int cores = static_cast<int>(std::find(rows.source.begin(), rows.source.end(), 1u) - rows.source.begin());
    const int brand_more = cores - 1;
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, brand_more, LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetItemState(list, cores, LVIS_SELECTED, LVIS_SELECTED);
    clear_clipboard();
    press_ctrl_c(list);
    const std::string selected = summary_clipboard_text(shown, {0, 1});
    EXPECT_TRUE(wait_until([&] { return clipboard_text() == selected; }, std::chrono::milliseconds(3000)))
        << clipboard_text();
    EXPECT_NE(selected.find("Intel(R) Xeon(R) CPU           X5550  @ 2.67GHz\t"), std::string::npos) << selected;
    clear_clipboard();
    SendMessage(main, WM_COMMAND, IDM_COPY_ALL, 0);  // the menu's "copy all"
    EXPECT_EQ(clipboard_text(), summary_clipboard_text(shown));
  });
}

// The list view's rows as FeatureViewRows.
std::vector<FeatureViewRow> feature_list_rows(HWND list) {
  std::vector<FeatureViewRow> rows;
  for (int r = 0; r < ListView_GetItemCount(list); ++r) {
    TCHAR cells[3][512] = {};
    for (int c = 0; c < 3; ++c) ListView_GetItemText(list, r, c, cells[c], 512);
#ifdef UNICODE
    rows.push_back({utf8(cells[0], wcslen(cells[0])), utf8(cells[1], wcslen(cells[1])), utf8(cells[2], wcslen(cells[2]))});
#else
    rows.push_back({cells[0], cells[1], cells[2]});
#endif
  }
  return rows;
}

// The feature view of the i9-13900K, opened by the main dialog's third button: the performance cores'
// set bits by name (AVX-VNNI, SHA and GFNI among them), then the efficiency cores' when that kind is
// chosen; the filter keeps the rows that hold its text; Ctrl+C copies the selected rows; Esc closes it.
TEST_F(LiveDialog, FeatureViewListsAndFilters) {
  const CPU_SYS machine = recorded("libcpuid/intel/x86-64/raptor-cove/13th-gen-intel-core-i9-13900k.raw");
  const std::vector<RegisterKind> kinds = register_kinds(*machine.pkg.at(0));
  ASSERT_EQ(kinds.size(), 2u);
  const std::size_t first = first_register_kind(*machine.pkg[0]);
  const DWORD ui_thread = GetCurrentThreadId();
  with_main_dialog(machine, [&](HWND main) {
    PostMessage(main, WM_COMMAND, MAKEWPARAM(IDC_FEATURES, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(main, IDC_FEATURES)));
    HWND view = wait_for_dialog(ui_thread, tr(Text::dialog_feature_title));
    ASSERT_NE(view, nullptr) << "the feature button opened nothing";
    EXPECT_EQ(GetWindow(view, GW_OWNER), main);
    HWND list = GetDlgItem(view, IDC_FEATURE_LIST);
    const std::vector<FeatureViewRow> rows = feature_view_rows(*kinds[first].capture);
    EXPECT_EQ(feature_list_rows(list), rows);
    std::set<std::string> names;
    for (const FeatureViewRow& row : feature_list_rows(list)) names.insert(row.name);
    for (const char* name : {"avx_vnni", "sha_ni", "gfni"}) EXPECT_TRUE(names.count(name)) << name;
    EXPECT_EQ(ComboBox_GetCurSel(GetDlgItem(view, IDC_FEATURE_KIND)), static_cast<int>(first));
    if (screenshot_dir() != nullptr) photograph(screenshot_dir(), picture_name("feature_view"), view);

    HWND filter = GetDlgItem(view, IDC_FEATURE_FILTER);
    SendMessage(filter, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(TEXT("Sha")));
    EXPECT_EQ(feature_list_rows(list), filter_feature_rows(rows, "sha"));
    EXPECT_GE(ListView_GetItemCount(list), 1);
    EXPECT_LT(ListView_GetItemCount(list), static_cast<int>(rows.size()));
    if (screenshot_dir() != nullptr) photograph(screenshot_dir(), picture_name("feature_view_filtered"), view);

    HWND kind_list = GetDlgItem(view, IDC_FEATURE_KIND);
    const int other = first == 0 ? 1 : 0;
    ComboBox_SetCurSel(kind_list, other);
    SendMessage(view, WM_COMMAND, MAKEWPARAM(IDC_FEATURE_KIND, CBN_SELCHANGE), reinterpret_cast<LPARAM>(kind_list));
    EXPECT_EQ(feature_list_rows(list), filter_feature_rows(feature_view_rows(*kinds[static_cast<std::size_t>(other)].capture), "sha"));

    SendMessage(filter, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(TEXT("")));
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    clear_clipboard();
    press_ctrl_c(list);
    const std::string copied = feature_clipboard_text({feature_list_rows(list).at(0)});
    EXPECT_TRUE(wait_until([&] { return clipboard_text() == copied; }, std::chrono::milliseconds(3000)))
        << clipboard_text();
    press(view, VK_ESCAPE);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(view); })) << "Esc did not close the feature view";
  });
}

// Twelve packages scrolled sideways every way a user scrolls: every column in sight begins at or
// right of the labels' edge, so that its header and first letters show, and at the end the last
// column is whole.
TEST_F(LiveDialog, ScrolledSidewaysEveryColumnBeginsBesideTheLabels) {
  const CPU_SYS machine = recorded("hwloc/Intel-IvyBridge-12xXeon-E5-4620v2.raw");
  with_main_dialog(machine, [&](HWND main) {
    HWND list = GetDlgItem(main, IDC_SUMMARY_LIST);
    EXPECT_EQ(summary_faults(main, machine), "");
    const int labels = ListView_GetColumnWidth(list, 0);
    RECT client{};
    GetClientRect(list, &client);
    const struct {
      const char* what;
      UINT message;
      WPARAM wparam;
    } scrolls[] = {
        {"a line right", WM_HSCROLL, SB_LINERIGHT}, {"a line right", WM_HSCROLL, SB_LINERIGHT},
        {"a page right", WM_HSCROLL, SB_PAGERIGHT}, {"a line left", WM_HSCROLL, SB_LINELEFT},
        {"by 37 pixels", LVM_SCROLL, 37},           {"a wheel turn", WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA)},
        {"to the end", WM_HSCROLL, SB_PAGERIGHT},   {"a page left", WM_HSCROLL, SB_PAGELEFT},
    };
    int moved = 0;
    for (const auto& scroll : scrolls) {
      const int before = GetScrollPos(list, SB_HORZ);
      SendMessage(list, scroll.message, scroll.wparam, 0);
      const bool to_end = std::string(scroll.what) == "to the end";
      for (int page = 0, at = -1; to_end && page < 40 && at != GetScrollPos(list, SB_HORZ); ++page) {
        at = GetScrollPos(list, SB_HORZ);
        SendMessage(list, WM_HSCROLL, SB_PAGERIGHT, 0);
      }
      const int now = GetScrollPos(list, SB_HORZ);
      moved += now != before;
      for (int c = 1; c < Header_GetItemCount(ListView_GetHeader(list)); ++c) {
        RECT cell{};
        ListView_GetSubItemRect(list, 0, c, LVIR_BOUNDS, &cell);
        if (cell.right <= labels || cell.left >= client.right) continue;  // out of sight
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(list, SB_HORZ, &info);
        std::string widths;
        for (int k = 0; k < Header_GetItemCount(ListView_GetHeader(list)); ++k) appendf(widths, "%d ", ListView_GetColumnWidth(list, k));
        EXPECT_GE(cell.left, labels) << scroll.what << ": column " << c << " begins under the labels at " << now
                                     << " range " << info.nMin << "-" << info.nMax << " page " << info.nPage << " client "
                                     << client.right << " widths " << widths;
      }
      if (to_end) {
        RECT last{};
        ListView_GetSubItemRect(list, 0, Header_GetItemCount(ListView_GetHeader(list)) - 1, LVIR_BOUNDS, &last);
        EXPECT_LE(last.right, client.right) << "the last column is cut at the end";
      }
    }
    EXPECT_GE(moved, 6) << "the list hardly scrolled";
    if (screenshot_dir() != nullptr) photograph(screenshot_dir(), picture_name("summary_12_packages_scrolled"), main);
  });
}

// The tooltip of `thread` in sight, or null.
HWND tip_in_sight(DWORD thread) {
  HWND found = nullptr;
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM param) -> BOOL {
        if (!IsWindowVisible(window) || class_name(window) != TOOLTIPS_CLASS) return TRUE;
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// A cell that its column cuts shows its whole text, as the summary model has it, in a tooltip while
// the pointer rests on it; a cell that fits shows none.
TEST_F(LiveDialog, CutCellsShowTheirWholeTextInATooltip) {
  const DWORD ui_thread = GetCurrentThreadId();
  POINT pointer{};
  GetCursorPos(&pointer);
  with_main_dialog([&](HWND main) {
    HWND list = GetDlgItem(main, IDC_SUMMARY_LIST);
    const SummaryRows laid = laid_out(list, sys());
    const SummaryList& summary = laid.list;
    auto shown_row = [&laid](std::size_t source) {
      return static_cast<int>(std::find(laid.source.begin(), laid.source.end(), source) - laid.source.begin());
    };
    // Socket 0's column narrowed, as by dragging its edge: its texts no longer fit.
    ListView_SetColumnWidth(list, 1, scaled(60, display_dpi()));
    repaint(main);
    const struct {
      int row, column;
      bool cut;
    } cases[] = {
        {shown_row(0), 1, true},   // the brand string
        {shown_row(1), 2, false},  // socket 1's core count, in a column that fits it
        {shown_row(6), 1, true},   // the L3 cache, after a cell without a tip
        {shown_row(9), 1, true},   // the features, straight from another cut cell
    };
    for (const auto& c : cases) {
      RECT cell{};
      ASSERT_TRUE(ListView_GetSubItemRect(list, c.row, c.column, LVIR_LABEL, &cell));
      POINT at{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
      ClientToScreen(list, &at);
      SetCursorPos(at.x, at.y);
      const std::string where = strf("row %d column %d", c.row, c.column);
      if (!c.cut) {
        Sleep(1500);  // longer than the tooltip waits before it shows
        EXPECT_EQ(tip_in_sight(ui_thread), nullptr) << where;
        continue;
      }
      const tstring expected = to_tchar(summary.cells[static_cast<std::size_t>(c.column - 1)][static_cast<std::size_t>(c.row)]);
      tstring shown;
      wait_until(
          [&] {
            HWND tip = tip_in_sight(ui_thread);
            TCHAR text[1024] = {};
            if (tip != nullptr) SendMessage(tip, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
            shown = text;
            return shown == expected;
          },
          std::chrono::milliseconds(5000));
      EXPECT_EQ(shown, expected) << where;
      if (c.row == 0 && screenshot_dir() != nullptr)
        photograph(screenshot_dir(), picture_name("summary_tip"), main);  // for a reader
    }
  });
  SetCursorPos(pointer.x, pointer.y);  // away from the list, for the photographs of later tests
}

// Selects a kind as a choice in the drop-down would: the selection, then its notification.
void select_kind(HWND dialog, int index) {
  HWND kinds = GetDlgItem(dialog, IDC_KIND_LIST);
  ComboBox_SetCurSel(kinds, index);
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_KIND_LIST, CBN_SELCHANGE), reinterpret_cast<LPARAM>(kinds));
}

tstring kind_list_text(HWND kinds) {
  tstring out;
  const int count = ComboBox_GetCount(kinds);
  for (int i = 0; i < count; ++i) {
    TCHAR entry[64] = {};
    if (ComboBox_GetLBTextLen(kinds, i) < 64) ComboBox_GetLBText(kinds, i, entry);
    out += tstring(entry) + TEXT(",");
  }
  return out + TEXT(" selected ") + number(ComboBox_GetCurSel(kinds));
}

// A Core i9-13900K (libcpuid's tests; eight performance cores and sixteen efficiency cores): the
// register dialog offers its two kinds beside the socket list, the kind of processor 0 chosen, and
// lists the rows that the register model gives for the chosen kind's own record.
TEST_F(LiveDialog, RegisterDialogListsTheChosenKind) {
  RecordedMachine recording = RecordedMachine::load(
      std::string(LEAFSCOPE_TESTDATA) + "/fixtures/libcpuid/intel/x86-64/raptor-cove/13th-gen-intel-core-i9-13900k.raw");
  CPU_SYS machine;
  capture_system(machine, recording);
  const std::vector<RegisterKind> kinds = register_kinds(*machine.pkg.at(0));
  ASSERT_EQ(kinds.size(), 2u);
  const std::size_t first = first_register_kind(*machine.pkg[0]);
  tstring entries;
  for (const RegisterKind& kind : kinds) entries += to_tchar(kind.entry) + TEXT(",");
  const DWORD ui_thread = GetCurrentThreadId();
  with_main_dialog(machine, [&](HWND main) {
    press(main, VK_RETURN);
    HWND registers = wait_for_dialog(ui_thread, tr(Text::dialog_register_title));
    ASSERT_NE(registers, nullptr) << "Enter did not open the register dialog";
    HWND choice = GetDlgItem(registers, IDC_KIND_LIST);
    ASSERT_NE(choice, nullptr) << "no kind list";
    EXPECT_TRUE(IsWindowVisible(choice));
    EXPECT_EQ(window_text(GetDlgItem(registers, IDC_KIND_LABEL)), to_tchar(tr(Text::core_kinds_title)));
    EXPECT_EQ(kind_list_text(choice), entries + TEXT(" selected ") + number(static_cast<long long>(first)));
    HWND list = GetDlgItem(registers, IDC_REGISTER_LIST);
    std::vector<tstring> rows;
    for (const RegisterKind& kind : kinds) rows.push_back(expected_register_text(*kind.capture, list));
    ASSERT_NE(rows[0], rows[1]);  // the kinds answer leaf 1Ah and their APIC ids differently
    EXPECT_EQ(list_view_text(list), rows[first]);
    for (int k : {1, 0, 1}) {
      select_kind(registers, k);
      EXPECT_EQ(list_view_text(list), rows[static_cast<std::size_t>(k)]) << kinds[static_cast<std::size_t>(k)].entry;
    }
    // The kind list stands beside the socket list, above the rows, and Tab reaches it after the
    // socket list.
    RECT sockets{}, kind{}, rows_rect{};
    GetWindowRect(GetDlgItem(registers, IDC_SOCKET_LIST), &sockets);
    GetWindowRect(choice, &kind);
    GetWindowRect(list, &rows_rect);
    EXPECT_GT(kind.left, sockets.right);
    EXPECT_LE(kind.top + ComboBox_GetItemHeight(choice), rows_rect.top);
    std::vector<HWND> stops;
    for (HWND at = GetNextDlgTabItem(registers, nullptr, FALSE); at != nullptr && stops.size() < 8;
         at = GetNextDlgTabItem(registers, at, FALSE)) {
      if (!stops.empty() && at == stops.front()) break;
      stops.push_back(at);
    }
    EXPECT_EQ(stops, (std::vector<HWND>{GetDlgItem(registers, IDC_SOCKET_LIST), choice, list, GetDlgItem(registers, IDOK)}));
    if (screenshot_dir() != nullptr) {
      repaint(registers);
      Sleep(300);
      photograph(screenshot_dir(), picture_name("register_dialog_kinds"), registers);  // for a reader
    }
    press(registers, VK_ESCAPE);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(registers); })) << "Esc did not close the register dialog";
  });
}

// Machines that the fixed layout cannot show, recorded by hwloc's and libcpuid's tests: the whole
// picture is reachable, the frames stand where the view puts them at the start and once scrolled to
// the far end, and the wheel and the keys move the picture.
class LargeMachineDrawing : public LiveDialog, public ::testing::WithParamInterface<const char*> {};

TEST_P(LargeMachineDrawing, FramesWhereTheViewPutsThemAtBothEnds) {
  if (screenshot_dir() == nullptr) GTEST_SKIP() << "needs a photograph of the X screen: run through dialog_test.sh";
  RecordedMachine recording = RecordedMachine::load(std::string(LEAFSCOPE_TESTDATA) + "/fixtures/" + GetParam());
  CPU_SYS machine;
  capture_system(machine, recording);
  std::string name = GetParam();
  name = name.substr(name.rfind('/') + 1);
  name = picture_name(name.substr(0, name.rfind('.')));
  with_main_dialog(machine, [&](HWND main) {
    HWND area = GetDlgItem(main, IDC_TOPOLOGY);
    const TopologyView view = expected_view(area, machine);
    EXPECT_FALSE(view.fixed_layout);
    RECT client{};
    GetClientRect(area, &client);
    EXPECT_EQ(std::make_pair(static_cast<int>(client.right), static_cast<int>(client.bottom)),
              std::make_pair(view.view_width, view.view_height));
    const LONG_PTR style = GetWindowLongPtr(area, GWL_STYLE);
    EXPECT_EQ((style & WS_HSCROLL) != 0, view.horizontal_bar);
    EXPECT_EQ((style & WS_VSCROLL) != 0, view.vertical_bar);
    check_drawing(main, machine, screenshot_dir(), name + "_start", view);

    // The keys reach the picture once it has the focus: End goes to the far corner, Home back.
    SendMessage(area, WM_KEYDOWN, VK_END, 1);
    EXPECT_EQ(GetScrollPos(area, SB_VERT) * view.vertical_bar,
              view.vertical_bar ? view.height - view.view_height : 0);
    SendMessage(area, WM_KEYDOWN, VK_HOME, 1);
    EXPECT_EQ(GetScrollPos(area, SB_VERT) + GetScrollPos(area, SB_HORZ), 0);
    if (view.vertical_bar) {
      SendMessage(main, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
      EXPECT_GT(GetScrollPos(area, SB_VERT), 0) << "the wheel did not scroll";
    }

    // The scroll bars to their far ends: the last frames come into sight.
    SendMessage(area, WM_HSCROLL, SB_RIGHT, 0);
    SendMessage(area, WM_VSCROLL, SB_BOTTOM, 0);
    if (view.horizontal_bar) {
      EXPECT_EQ(GetScrollPos(area, SB_HORZ), view.width - view.view_width);
    }
    if (view.vertical_bar) {
      EXPECT_EQ(GetScrollPos(area, SB_VERT), view.height - view.view_height);
    }
    check_drawing(main, machine, screenshot_dir(), name + "_end", view);
  });
}

INSTANTIATE_TEST_SUITE_P(Recorded, LargeMachineDrawing,
                         ::testing::Values("hwloc/Intel-IvyBridge-12xXeon-E5-4620v2.raw",
                                           "hwloc/AMD-19h-Zen4-2xEpyc-9654.raw",
                                           "libcpuid/intel/x86-64/raptor-cove/13th-gen-intel-core-i9-13900k.raw"));


// ---------------------------------------------------------------------------------------------------
// Every DPI: the register dialog's cells whole, the main dialog's controls in sight as its frame
// grows, and a DPI change (a move to a screen of another scaling, which Wine with its one DPI for
// the whole display cannot make) through the message that brings it.

// The room a list view leaves around a cell's text, at 96 DPI: a text narrower than its column by
// this much shows whole.
constexpr int kListCellRoom = 16;

using Corner = std::pair<long, long>;  // two coordinates or two lengths, compared at once

// The header cells and cells that their columns cut: the first of each column, and how many.
std::string cut_register_cells(HWND list) {
  std::string faults;
  const int columns = Header_GetItemCount(ListView_GetHeader(list));
  const int room = scaled(kListCellRoom, display_dpi());
  int cut = 0;
  std::vector<bool> told(static_cast<std::size_t>(std::max(columns, 0)));
  auto check = [&](const TCHAR* text, int column, const std::string& where) {
    const int width = static_cast<int>(SendMessage(list, LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(text)));
    if (width + room <= ListView_GetColumnWidth(list, column)) return;
    ++cut;
    if (told[static_cast<std::size_t>(column)]) return;
    told[static_cast<std::size_t>(column)] = true;
    appendf(faults, "%s: text %d + %d pixels in a column of %d\n", where.c_str(), width, room,
            ListView_GetColumnWidth(list, column));
  };
  TCHAR buffer[256];
  for (int c = 0; c < columns; ++c) {
    LVCOLUMN column{};
    column.mask = LVCF_TEXT;
    column.pszText = buffer;
    column.cchTextMax = 256;
    buffer[0] = 0;
    ListView_GetColumn(list, c, &column);
    check(buffer, c, strf("header %d", c));
    for (int r = 0; r < ListView_GetItemCount(list); ++r) {
      buffer[0] = 0;
      ListView_GetItemText(list, r, c, buffer, 256);
      check(buffer, c, strf("row %d column %d", r, c));
    }
  }
  if (cut > 0) appendf(faults, "%d cut in all\n", cut);
  return faults;
}

// The register dialog copies its rows in the raw form of `cpuid -r`: the selected rows with Ctrl+C,
// every row from the menu, and that copy replays as a recording whose register list is the socket's.
TEST_F(LiveDialog, RegisterDialogCopiesRowsThatReplay) {
  const DWORD ui_thread = GetCurrentThreadId();
  with_main_dialog([&](HWND main) {
    press(main, VK_RETURN);
    HWND registers = wait_for_dialog(ui_thread, tr(Text::dialog_register_title));
    ASSERT_NE(registers, nullptr);
    select_socket(registers, 1);
    HWND list = GetDlgItem(registers, IDC_REGISTER_LIST);
    const std::vector<RegisterRow> rows = register_rows(*sys().pkg[1]);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetItemState(list, 3, LVIS_SELECTED, LVIS_SELECTED);
    clear_clipboard();
    press_ctrl_c(list);
    const std::string selected = cpuid_r_rows({rows.at(1), rows.at(3)});
    EXPECT_TRUE(wait_until([&] { return clipboard_text() == selected; }, std::chrono::milliseconds(3000)))
        << clipboard_text();
    clear_clipboard();
    SendMessage(registers, WM_COMMAND, IDM_COPY_ALL, 0);
    const std::string all = clipboard_text();
    EXPECT_EQ(all, cpuid_r_rows(rows));
    RecordedMachine copied = RecordedMachine::parse(all, "the clipboard");
    CPU_SYS replayed;
    capture_system(replayed, copied);
    ASSERT_EQ(replayed.pkgMax, 1u);
    std::vector<RegisterRow> kept;
    for (const RegisterRow& row : rows)
      if (row.sub.empty() || row.sub.starts_with("0x") || row.sub == trf(Text::leaf2_execution, 0)) kept.push_back(row);
    EXPECT_EQ(register_rows(*replayed.pkg[0]), kept);
    press(registers, VK_ESCAPE);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(registers); }));
  });
}

TEST_F(LiveDialog, RegisterDialogShowsEveryCellWhole) {
  const DWORD ui_thread = GetCurrentThreadId();
  with_main_dialog([&](HWND main) {
    press(main, VK_RETURN);
    HWND registers = wait_for_dialog(ui_thread, tr(Text::dialog_register_title));
    ASSERT_NE(registers, nullptr);
    EXPECT_EQ(cut_register_cells(GetDlgItem(registers, IDC_REGISTER_LIST)), "");
    if (screenshot_dir() != nullptr) {
      repaint(registers);
      Sleep(300);
      photograph(screenshot_dir(), picture_name("register_dialog"), registers);  // for a reader
    }
    press(registers, VK_ESCAPE);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(registers); }));
  });
}

// Every static label and button of a dialog, and its caption, show the catalogue's text whole: the
// text as drawn in the control's font fits inside the control (a button's inside its edges).
std::string cut_labels(HWND dialog) {
  std::string faults;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const tstring cls = class_name(child), text = window_text(child);
    const bool button = lstrcmpi(cls.c_str(), TEXT("Button")) == 0;
    if (!IsWindowVisible(child) || text.empty() || (!button && lstrcmpi(cls.c_str(), TEXT("Static")) != 0)) continue;
    HDC dc = GetDC(child);
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(child, WM_GETFONT, 0, 0)));
    RECT need{0, 0, 0, 0};
    DrawText(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, previous);
    ReleaseDC(child, dc);
    RECT room{};
    GetClientRect(child, &room);
    const int edge = button ? 2 * (GetSystemMetrics(SM_CXEDGE) + 1) : 0;
    if (need.right + edge > room.right || need.bottom > room.bottom)
      appendf(faults, "control %d: text %ldx%ld in %ldx%ld\n", GetDlgCtrlID(child), need.right + edge, need.bottom,
              room.right, room.bottom);
  }
  return faults;
}

// The dark pixels inside a control's edges on the screen, cut to where they are: '#' for ink, '.' for
// ground, a line for each row. The same text in the same font gives the same lines wherever the
// control stands and whatever its size.
std::string ink_of(const Picture& shot, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  const int edge = scaled(4, display_dpi());
  const auto dark = [&](int x, int y) {
    const Rgb c = shot.at(x, y);
    return c.r >= 0 && c.r + c.g + c.b < 3 * 128;
  };
  int left = r.right, right = r.left, top = r.bottom, bottom = r.top;
  for (int y = r.top + edge; y < r.bottom - edge; ++y)
    for (int x = r.left + edge; x < r.right - edge; ++x)
      if (dark(x, y)) {
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
  std::string out = strf("%d x %d\n", std::max(right - left, 0), std::max(bottom - top, 0));
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) out += dark(x, y) ? '#' : '.';
    out += '\n';
  }
  return out;
}

TEST_F(LiveDialog, EveryLabelAndButtonShowsItsWholeText) {
  const DWORD ui_thread = GetCurrentThreadId();
  with_main_dialog([&](HWND main) {
    EXPECT_EQ(cut_labels(main), "");
    EXPECT_EQ(window_text(GetDlgItem(main, IDOK)), to_tchar(tr(Text::dialog_registers_button)));
    EXPECT_EQ(window_text(GetDlgItem(main, IDC_FEATURES)), to_tchar(tr(Text::dialog_features_button)));
    EXPECT_EQ(window_text(GetDlgItem(main, IDCANCEL)), to_tchar(tr(Text::dialog_exit_button)));
    if (screenshot_dir() != nullptr) {
      repaint(main);
      Sleep(300);
      const Picture shot = photograph(screenshot_dir(), picture_name("main_dialog_buttons"), main);
      // The buttons' texts as drawn, beside the run's work folder's photographs: the run in the C locale
      // is held to the Japanese locale's (dialog_tests.cmake).
      std::ofstream(std::string(screenshot_dir()) + "/../" + picture_name("button_ink") + ".txt")
          << ink_of(shot, GetDlgItem(main, IDC_FEATURES)) << ink_of(shot, GetDlgItem(main, IDCANCEL));
    }
    press(main, VK_RETURN);
    HWND registers = wait_for_dialog(ui_thread, tr(Text::dialog_register_title));
    ASSERT_NE(registers, nullptr);
    EXPECT_EQ(cut_labels(registers), "");
    EXPECT_EQ(window_text(GetDlgItem(registers, IDOK)), to_tchar(tr(Text::dialog_close_button)));
    EXPECT_EQ(window_text(dialog_control(registers, -1)), to_tchar(tr(Text::dialog_socket_label)));
    press(registers, VK_ESCAPE);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(registers); }));
    PostMessage(main, WM_COMMAND, MAKEWPARAM(IDC_FEATURES, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(main, IDC_FEATURES)));
    HWND view = wait_for_dialog(ui_thread, tr(Text::dialog_feature_title));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(cut_labels(view), "");
    for (const auto& [id, text] : {std::pair{IDC_FEATURE_SOCKET_LABEL, Text::dialog_feature_socket},
                                   std::pair{IDC_FEATURE_KIND_LABEL, Text::dialog_feature_kind},
                                   std::pair{IDC_FEATURE_FILTER_LABEL, Text::dialog_feature_filter}})
      EXPECT_EQ(window_text(GetDlgItem(view, id)), to_tchar(tr(text)));
    const std::vector<ListColumn> columns = feature_view_columns();
    HWND list = GetDlgItem(view, IDC_FEATURE_LIST);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      TCHAR header[64] = {};
      LVCOLUMN column{};
      column.mask = LVCF_TEXT;
      column.pszText = header;
      column.cchTextMax = 64;
      ListView_GetColumn(list, static_cast<int>(c), &column);
      EXPECT_EQ(tstring(header), to_tchar(columns[c].text));
    }
    EXPECT_EQ(cut_register_cells(list), "") << "the feature view's headers and cells";
    press(view, VK_ESCAPE);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(view); }));
  });
}

// Each control of the main dialog in sight in the client area, none empty, none over another.
std::string layout_faults(HWND dialog) {
  std::string faults;
  RECT client{};
  GetClientRect(dialog, &client);
  std::vector<std::pair<int, RECT>> placed;
  for (int id : {IDC_TOPOLOGY, IDC_SUMMARY_LIST, IDOK, IDC_FEATURES, IDCANCEL}) {
    HWND control = GetDlgItem(dialog, id);
    const RECT r = rect_in_dialog(dialog, control);
    if (!IsWindowVisible(control)) appendf(faults, "control %d hidden\n", id);
    if (r.right <= r.left || r.bottom <= r.top) appendf(faults, "control %d empty\n", id);
    if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom)
      appendf(faults, "control %d at %ld,%ld-%ld,%ld leaves the client area of %ldx%ld\n", id, r.left, r.top, r.right,
              r.bottom, client.right, client.bottom);
    for (const auto& [other, o] : placed) {
      RECT both{};
      if (IntersectRect(&both, &r, &o)) appendf(faults, "control %d over control %d\n", id, other);
    }
    placed.emplace_back(id, r);
  }
  return faults;
}

// The core boxes wholly in sight with the picture at its start.
int boxes_in_sight(const TopologyView& view) {
  int count = 0;
  for (const PackageDrawing& package : view.packages)
    for (const CoreDrawing& core : package.cores)
      count += core.box.right <= view.view_width && core.box.bottom <= view.view_height;
  return count;
}

// Two EPYC 9654 (hwloc's tests; 384 threads): a larger frame and a maximised one keep every control
// in sight and apart, the buttons as far from the bottom edge as before, and show more of the
// picture; maximised on a 1600 x 1200 screen at 96 DPI, the whole machine: all 192 boxes, more than
// three times the 56 of the template's size (four times would be more boxes than the machine has).
TEST_F(LiveDialog, ResizedAndMaximisedKeepEveryControlInSight) {
  RecordedMachine recording =
      RecordedMachine::load(std::string(LEAFSCOPE_TESTDATA) + "/fixtures/hwloc/AMD-19h-Zen4-2xEpyc-9654.raw");
  CPU_SYS machine;
  capture_system(machine, recording);
  with_main_dialog(machine, [&](HWND main) {
    HWND area = GetDlgItem(main, IDC_TOPOLOGY), list = GetDlgItem(main, IDC_SUMMARY_LIST);
    EXPECT_EQ(layout_faults(main), "");
    EXPECT_EQ(summary_faults(main, machine), "");
    RECT frame{}, client{};
    GetWindowRect(main, &frame);
    GetClientRect(main, &client);
    const RECT area_before = rect_in_dialog(main, area), list_before = rect_in_dialog(main, list);
    const int button_gap = client.bottom - rect_in_dialog(main, GetDlgItem(main, IDOK)).bottom;
    const int at_start = boxes_in_sight(expected_view(area, machine));

    // The template's size is the smallest the frame can be dragged to.
    MINMAXINFO limits{};
    SendMessage(main, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(Corner(limits.ptMinTrackSize.x, limits.ptMinTrackSize.y),
              Corner(frame.right - frame.left, frame.bottom - frame.top));

    const struct {
      const char* name;
      std::function<void()> change;
    } frames[] = {
        {"main_dialog_resized",
         [&] {
           SetWindowPos(main, nullptr, 0, 0, frame.right - frame.left + scaled(300, display_dpi()),
                        frame.bottom - frame.top + scaled(200, display_dpi()), SWP_NOZORDER | SWP_NOACTIVATE);
         }},
        {"main_dialog_maximised",
         [&] {
           PostMessage(main, WM_SYSCOMMAND, SC_MAXIMIZE, 0);  // the caption's maximise box
           EXPECT_TRUE(wait_until([&] { return IsZoomed(main) != FALSE; })) << "not maximised";
           SendMessage(main, WM_NULL, 0, 0);  // returns once the dialog's thread has placed its controls
         }},
    };
    for (const auto& f : frames) {
      f.change();
      RECT grown{};
      GetClientRect(main, &grown);
      EXPECT_GT(grown.right, client.right) << f.name;
      EXPECT_GT(grown.bottom, client.bottom) << f.name;
      EXPECT_EQ(layout_faults(main), "") << f.name;
      const RECT area_now = rect_in_dialog(main, area), list_now = rect_in_dialog(main, list);
      EXPECT_EQ(Corner(area_now.left, area_now.top), Corner(area_before.left, area_before.top)) << f.name;
      EXPECT_EQ(area_now.right - area_now.left, grown.right - client.right + (area_before.right - area_before.left))
          << f.name << ": the drawing takes the whole width";
      EXPECT_EQ(list_now.right - list_now.left, area_now.right - area_now.left) << f.name;
      EXPECT_GE(area_now.bottom - area_now.top, area_before.bottom - area_before.top) << f.name;
      EXPECT_GT(list_now.bottom - list_now.top, 0) << f.name;
      EXPECT_EQ(summary_faults(main, machine), "") << f.name << ": every row in sight, every cell whole";
      (void)list_before;
      EXPECT_EQ(grown.bottom - rect_in_dialog(main, GetDlgItem(main, IDOK)).bottom, button_gap) << f.name;
      const TopologyView view = expected_view(area, machine);
      EXPECT_GT(boxes_in_sight(view), at_start) << f.name;
      if (screenshot_dir() != nullptr) check_drawing(main, machine, screenshot_dir(), picture_name(f.name), view);
    }
    if (display_dpi() == kBaseDpi && GetSystemMetrics(SM_CXSCREEN) == 1600 && GetSystemMetrics(SM_CYSCREEN) == 1200) {
      const TopologyView maximised = expected_view(area, machine);
      EXPECT_EQ(boxes_in_sight(maximised), 192);
      EXPECT_FALSE(maximised.horizontal_bar || maximised.vertical_bar);
      EXPECT_GT(boxes_in_sight(maximised), 3 * at_start) << at_start << " boxes at the start";
    }
  });
}

// A DPI change, as Windows sends it when the dialog moves to a screen of another scaling: the frame
// goes where the message says, and the columns, the controls and the picture are laid out again at
// the new DPI; the register dialog's columns and controls follow it too.
TEST_F(LiveDialog, DpiChangeLaysTheDialogsOutAgain) {
  // To a larger DPI: the dialog's font, which Wine keeps, then still fits the boxes.
  const int from = display_dpi(), to = from + 48;
  const DWORD ui_thread = GetCurrentThreadId();
  with_main_dialog([&](HWND main) {
    HWND area = GetDlgItem(main, IDC_TOPOLOGY), list = GetDlgItem(main, IDC_SUMMARY_LIST);
    RECT frame{};
    GetWindowRect(main, &frame);
    const RECT area_before = rect_in_dialog(main, area);
    const RECT button_before = rect_in_dialog(main, GetDlgItem(main, IDOK));
    RECT suggested{frame.left, frame.top, frame.left + rescaled(frame.right - frame.left, from, to),
                   frame.top + rescaled(frame.bottom - frame.top, from, to)};
    SendMessage(main, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));

    auto widths_refitted = [&] {
      const SummaryList summary = laid_out(list, sys(), to).list;
      for (std::size_t c = 0; c < summary.columns.size(); ++c)
        if (ListView_GetColumnWidth(list, static_cast<int>(c)) != summary.columns[c].width) return false;
      return true;
    };
    EXPECT_TRUE(wait_until(widths_refitted, std::chrono::milliseconds(5000))) << "the columns keep their widths";
    RECT moved{};
    GetWindowRect(main, &moved);
    EXPECT_EQ(Corner(moved.left, moved.top), Corner(suggested.left, suggested.top));
    EXPECT_EQ(Corner(moved.right, moved.bottom), Corner(suggested.right, suggested.bottom));
    EXPECT_EQ(layout_faults(main), "");
    const RECT area_after = rect_in_dialog(main, area), button_after = rect_in_dialog(main, GetDlgItem(main, IDOK));
    EXPECT_EQ(Corner(area_after.left, area_after.top),
              Corner(rescaled(area_before.left, from, to), rescaled(area_before.top, from, to)));
    // The buttons as tall as the template's at the new DPI, and as wide or wider where a text needs it.
    RECT template_button{0, 0, 54, 14};
    MapDialogRect(main, &template_button);
    EXPECT_EQ(button_after.bottom - button_after.top, rescaled(button_before.bottom - button_before.top, from, to));
    EXPECT_GE(button_after.right - button_after.left, rescaled(template_button.right, from, to));
    if (screenshot_dir() != nullptr)
      check_drawing(main, sys(), screenshot_dir(), picture_name("main_dialog_dpi_change"),
                    expected_view(area, sys(), to), to);

    press(main, VK_RETURN);
    HWND registers = wait_for_dialog(ui_thread, tr(Text::dialog_register_title));
    ASSERT_NE(registers, nullptr);
    HWND rows = GetDlgItem(registers, IDC_REGISTER_LIST);
    RECT register_frame{};
    GetWindowRect(registers, &register_frame);
    const RECT rows_before = rect_in_dialog(registers, rows);
    RECT client_before{};
    GetClientRect(registers, &client_before);
    RECT register_suggested{register_frame.left, register_frame.top,
                            register_frame.left + rescaled(register_frame.right - register_frame.left, from, to),
                            register_frame.top + rescaled(register_frame.bottom - register_frame.top, from, to)};
    SendMessage(registers, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&register_suggested));
    const std::vector<ListColumn> columns = register_columns_for(rows, to);
    for (std::size_t c = 0; c < columns.size(); ++c)
      EXPECT_EQ(ListView_GetColumnWidth(rows, static_cast<int>(c)), columns[c].width) << "column " << c;
    RECT register_client{};
    GetClientRect(registers, &register_client);
    const RECT rows_after = rect_in_dialog(registers, rows);
    // The list keeps its distances to the right and bottom edges, at the new DPI.
    EXPECT_NEAR(rows_after.right, register_client.right - rescaled(client_before.right - rows_before.right, from, to), 1)
        << "the list keeps its margin to the right edge";
    EXPECT_NEAR(rows_after.left, rescaled(rows_before.left, from, to), 1);
    EXPECT_LE(rows_after.bottom, rect_in_dialog(registers, GetDlgItem(registers, IDOK)).top);
    press(registers, VK_ESCAPE);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(registers); }));
  });
}

}  // namespace
