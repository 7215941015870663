// Encoding at the edge: core text to the bytes of an output file or to the text of a Win32 call.
#pragma once

#include <string>
#include <string_view>

enum class Encoding { wide, mbcs };  // UTF-16LE with BOM, or code page 932

// UTF-16 for the W functions: brand escapes become the code point of the byte's number.
std::u16string to_wide(std::string_view text);
// Code page 932 for the A functions: brand escapes become the byte itself.
std::string to_cp932(std::string_view text);
// A text file's bytes: wide = FF FE then UTF-16LE, mbcs = code page 932; every "\n" as CR LF.
std::string file_bytes(std::string_view text, Encoding encoding);

// The platform's converters (iconv on Linux, the Win32 converters on Windows), for text without
// brand escapes. Each converts the whole input; a character the target cannot hold becomes '?'.
std::u16string platform_utf8_to_utf16(std::string_view utf8);
std::string platform_utf16_to_cp932(std::u16string_view utf16);
