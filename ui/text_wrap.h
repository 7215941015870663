// Breaking text into lines that fit a width, for the console (in display columns) and the dialogs (in
// pixels): at spaces and between Japanese characters, never inside a word.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Terminal columns that a code point takes: two for East Asian wide and fullwidth characters, none
// for a combining mark, one for the rest.
int code_point_columns(char32_t cp);

// Whether a line may end between two characters, neither a space: a run of narrow letters is a word
// and stays whole, and so is a word in katakana, while other Japanese text may break between any two
// characters that punctuation does not bind.
bool line_breaks_between(char32_t before, char32_t after);

// How wide a line of text comes out (display columns, pixels).
using LineWidth = std::function<int(std::string_view line)>;

// Splits one line of UTF-8 text into lines no wider than `width` at the last boundary that fits,
// dropping the spaces where it breaks; a word wider than a line is cut, since it has nowhere else to
// go. Lines after the first begin with `indent` spaces.
std::vector<std::string> wrap_words(std::string_view text, int width, const LineWidth& width_of, int indent = 0);
