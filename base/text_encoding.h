// Encoding at the edge: core text to the bytes of an output file or to the text of a Win32 call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class Files;

// The encodings of the text files: UTF-8 with "\n" as it is, UTF-16LE with BOM, or code page 932
// (both of these with CR LF).
enum class Encoding { utf8, wide, mbcs };

// The names --encoding takes, one a row.
struct EncodingName {
  const char* name;
  Encoding encoding;
};
inline constexpr EncodingName kEncodingNames[] = {
    {"utf-8", Encoding::utf8},
    {"utf-16", Encoding::wide},
    {"cp932", Encoding::mbcs},
};
std::optional<Encoding> encoding_named(std::string_view name);

// UTF-16 for the W functions: brand escapes become the code point of the byte's number. Our own
// mapping, in one pass; a malformed sequence becomes U+FFFD, as the platform converters make it.
std::u16string to_wide(std::string_view text);
// Code page 932 for the A functions: brand escapes become the byte itself, the rest goes through the
// platform's converter (`files`). Best effort: a piece the converter refuses is left out (a dialog text
// has nowhere to report it).
std::string to_cp932(std::string_view text, const Files& files);
// A text file's bytes into `bytes`: utf8 = UTF-8 without BOM, "\n" kept, brand escapes as the code
// point of the byte's number (as the wide form and the JSON give them); wide = FF FE then UTF-16LE,
// mbcs = code page 932, both with every "\n" as CR LF. The UTF-8 and wide forms are made in one pass
// of our own; code page 932 through the platform's converter (`files`): false when it fails, and the
// file must then not be written.
bool encode_file(std::string_view text, Encoding encoding, std::string& bytes, const Files& files);
// encode_file for callers that know the text converts (tests, generators): the bytes, "" on failure.
std::string file_bytes(std::string_view text, Encoding encoding, const Files& files);
