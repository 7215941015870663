// Prints what Explorer's properties would show about a program file: its version block's strings and
// numbers, and whether it carries an icon. Run under Wine by package_test.sh.
//   version_probe FILE.exe
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Passing -1 makes both calls count the terminating null, so "abc" needs 4 bytes and the final
// resize leaves 3. A failed size query gives an empty string.
std::string utf8(const wchar_t* text) {
  const int need = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(need > 0 ? need : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), need, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

}  // namespace

// Exits with 2 on a wrong argument count and 1 without a version block; a missing string or icon
// still exits with 0.
int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
  if (size == 0) {
    std::printf("no version block\n");
    return 1;
  }
  std::vector<BYTE> block(size);
  GetFileVersionInfoW(argv[1], 0, size, block.data());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The returned pointer points into block. Each DWORD packs two numbers, so 0x00010002 prints as
  // 1.2.
  if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr)
    std::printf("FileVersion numbers=%d.%d.%d.%d\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
  for (const wchar_t* key : {L"ProductName", L"FileVersion", L"FileDescription", L"OriginalFilename"}) {
    // Strings stored under another language and code page key are not found and print no line.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + key;
    wchar_t* value = nullptr;
    if (VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) && value != nullptr)
      std::printf("%s=%s\n", utf8(key).c_str(), utf8(value).c_str());
  }
  // Mapped as data, the program's resources can be read without running its code.
  HMODULE module = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
  // Only an icon group with ID 1 counts.
  const bool icon = module != nullptr && FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON) != nullptr;
  std::printf("icon=%s\n", icon ? "yes" : "no");
  return 0;
}
