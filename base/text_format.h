// Core text: UTF-8 std::string built with printf-style formats that the compiler checks.
//
// The formats are written as the output demands, with one spelling change: "%0.8x" is written "%.8x"
// (and "%0.2d" as "%.2d"); with a precision the 0 flag is ignored, so the text is the same and the
// compiler's format check stays clean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

__attribute__((format(printf, 2, 3))) void appendf(std::string& out, const char* format, ...);
__attribute__((format(printf, 1, 2))) std::string strf(const char* format, ...);

// `value` in lowercase hex of at least `digits` digits, as "%.<digits>x" writes it: the register
// rows are most of the text, and printf's machinery costs many times the digits themselves.
void append_hex(std::string& out, uint32_t value, int digits);

// `value` in decimal right-aligned in `width` characters, padded with `pad` (' ' as "%<width>d"
// writes it, '0' as "%.<width>d" for values that are not negative): the per-thread rows.
void append_decimal(std::string& out, int value, int width, char pad = ' ');

// The four registers as the register dump, the analysis and the emulation headers write them:
// "0x%.8x , 0x%.8x , 0x%.8x ,0x%.8x " (EAX, EBX, ECX, EDX).
void append_registers(std::string& out, uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx);
// The same for any record of the four registers by name (the capture's REG32).
template <class Registers>
void append_registers(std::string& out, const Registers& r) {
  append_registers(out, r.eax, r.ebx, r.ecx, r.edx);
}

#include <string_view>

// Decodes one code point at `pos` and advances past it; a malformed byte reads as U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t cp);

#include "base/brand_text.h"  // the brand's bytes as core text
