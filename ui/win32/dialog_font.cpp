#include "ui/win32/dialog_font.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/catalogue.h"

namespace {

// Faces tried in order: Windows' Japanese UI fonts, then IPA's and others that Linux distributions
// install, which Wine reaches.
constexpr const wchar_t* kFaces[] = {
    L"MS UI Gothic", L"Meiryo UI", L"Yu Gothic UI", L"MS Gothic", L"MS Mincho", L"Meiryo",
    L"IPAGothic",    L"IPAPGothic", L"IPAMincho",   L"Noto Sans CJK JP", L"VL Gothic", L"TakaoPGothic",
};

// Where a dialog keeps the font chosen for it, which it answers WM_GETFONT with.
constexpr const wchar_t* kFontProperty = L"LeafscopeDialogFont";

// Texts every Japanese dialog shows beyond its controls' own: the lists' headers and cells. An
// English dialog's are English, which the system's dialog font has.
constexpr const wchar_t* kSample = L"名称ソケットコア数キャッシュ拡張識別仮想マシン機能一覧";

std::wstring texts_of(HWND dialog) {
  std::wstring texts = shown_language() == Lang::en ? std::wstring() : std::wstring(kSample);
  wchar_t buffer[512] = {};
  GetWindowTextW(dialog, buffer, 512);
  texts += buffer;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    buffer[0] = 0;
    GetWindowTextW(child, buffer, 512);
    texts += buffer;
  }
  return texts;
}

bool has_glyphs(HDC dc, HFONT font, const std::wstring& text) {
  const HGDIOBJ previous = SelectObject(dc, font);
  std::wstring glyphs(text.size(), L'\0');
  bool whole = GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), reinterpret_cast<WORD*>(glyphs.data()),
                                GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR;
  for (std::size_t i = 0; whole && i < text.size(); ++i)
    if (text[i] > L' ' && static_cast<WORD>(glyphs[i]) == 0xFFFF) whole = false;
  SelectObject(dc, previous);
  return whole;
}

// Fonts made here live as long as the program, one for each face and height.
HFONT font_of(LOGFONTW face) {
  static std::map<std::pair<std::wstring, LONG>, HFONT> made;
  const auto key = std::make_pair(std::wstring(face.lfFaceName), face.lfHeight);
  const auto found = made.find(key);
  if (found != made.end()) return found->second;
  HFONT font = CreateFontIndirectW(&face);
  made.emplace(key, font);
  return font;
}

}  // namespace

void give_dialog_a_font_with_glyphs(HWND dialog) {
  const auto current = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  if (current == nullptr) return;
  const std::wstring texts = texts_of(dialog);
  HDC dc = GetDC(dialog);
  HFONT chosen = nullptr;
  if (!has_glyphs(dc, current, texts)) {
    // The template's size as the dialog manager asked for it (its points at the dialog's DPI), so that
    // the face chosen here draws as it does where the template's face stands for it (a Japanese
    // locale): the height of the face the system fell back to would differ by a pixel.
    LOGFONTW face{};
    if (GetObjectW(current, sizeof face, &face) != sizeof face) {
      const HGDIOBJ previous = SelectObject(dc, current);
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      SelectObject(dc, previous);
      face = LOGFONTW{};
      face.lfHeight = metrics.tmHeight;
    }
    face.lfWidth = 0;
    face.lfWeight = FW_NORMAL;
    // The faces above first, then any installed face with Japanese glyphs.
    std::vector<std::wstring> names(std::begin(kFaces), std::end(kFaces));
    LOGFONTW all{};
    all.lfCharSet = SHIFTJIS_CHARSET;
    EnumFontFamiliesExW(
        dc, &all,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param) -> int {
          if (font->lfFaceName[0] != L'@') reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(font->lfFaceName);
          return 1;
        },
        reinterpret_cast<LPARAM>(&names), 0);
    for (const std::wstring& name : names) {
      lstrcpynW(face.lfFaceName, name.c_str(), LF_FACESIZE);
      face.lfCharSet = SHIFTJIS_CHARSET;
      HFONT candidate = font_of(face);
      if (candidate != nullptr && has_glyphs(dc, candidate, texts)) {
        chosen = candidate;
        break;
      }
    }
  }
  ReleaseDC(dialog, dc);
  if (chosen == nullptr) return;
  SetPropW(dialog, kFontProperty, chosen);
  SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(chosen), FALSE);
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(chosen), TRUE);
}

bool answer_dialog_font(HWND dialog, UINT message) {
  if (message != WM_GETFONT) return false;
  HANDLE font = GetPropW(dialog, kFontProperty);
  if (font == nullptr) return false;
  SetWindowLongPtr(dialog, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(font));
  return true;
}

void forget_dialog_font(HWND dialog) { RemovePropW(dialog, kFontProperty); }

int text_width(HWND control, HFONT font) {
  TCHAR text[256] = {};
  GetWindowText(control, text, 256);
  HDC dc = GetDC(control);
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32(dc, text, lstrlen(text), &size);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return size.cx;
}
