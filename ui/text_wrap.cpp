#include "ui/text_wrap.h"

#include <algorithm>

#include "base/text_format.h"

namespace {

struct Range {
  char32_t first, last;
};

// East Asian Wide and Fullwidth blocks; halfwidth katakana (FF61..FF9F) stays narrow.
constexpr Range kWideRanges[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Punctuation that stays with the character before it, and the characters that stay with the one after.
bool closes(char32_t cp) {
  return std::u32string_view(U")]},.:;!?%、。，．：；！？）」』】〉》〕ー・ぁぃぅぇぉっゃゅょァィゥェォッャュョ").find(cp) !=
         std::u32string_view::npos;
}
bool opens(char32_t cp) { return std::u32string_view(U"([{（「『【〈《〔").find(cp) != std::u32string_view::npos; }

bool katakana(char32_t cp) { return cp >= 0x30A0 && cp <= 0x30FF; }

void rtrim(std::string& line) { line.erase(line.find_last_not_of(' ') + 1); }

}  // namespace

int code_point_columns(char32_t cp) {
  if (cp >= 0x0300 && cp <= 0x036F) return 0;  // combining marks sit on the character before
  for (const Range& range : kWideRanges)
    if (cp >= range.first && cp <= range.last) return 2;
  return 1;
}

bool line_breaks_between(char32_t before, char32_t after) {
  if (code_point_columns(before) < 2 && code_point_columns(after) < 2) return false;
  if (katakana(before) && katakana(after)) return false;
  return !closes(after) && !opens(before);
}

std::vector<std::string> wrap_words(std::string_view text, int width, const LineWidth& width_of, int indent) {
  struct Piece {
    std::string space, text;  // the spaces before the piece, and the piece, which holds no boundary
  };
  std::vector<Piece> pieces(1);
  char32_t before = ' ';
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = next_code_point(text, pos);
    if (cp == ' ') {
      if (!pieces.back().text.empty()) pieces.emplace_back();
      pieces.back().space += ' ';
    } else {
      if (before != ' ' && line_breaks_between(before, cp)) pieces.emplace_back();
      pieces.back().text.append(text.substr(start, pos - start));
    }
    before = cp;
  }
  const std::string margin(static_cast<std::size_t>(std::max(0, indent)), ' ');
  const bool indented = indent > 0 && width_of(margin + "x") <= width;
  // A line's width is the sum of its pieces' (as terminal columns are, and text extents without
  // kerning), so each piece is measured once, not each line that it joins.
  const int margin_width = indented ? width_of(margin) : 0;
  std::vector<std::string> lines(1);
  int used = 0;
  bool bare = true;  // nothing but the indent on the line yet
  auto new_line = [&] {
    rtrim(lines.back());
    lines.push_back(indented ? margin : std::string());
    used = margin_width;
    bare = true;
  };
  for (const Piece& piece : pieces) {
    if (piece.text.empty()) continue;  // spaces that end the text
    const int text_width = width_of(piece.text);
    const int with_space = piece.space.empty() ? text_width : width_of(piece.space + piece.text);
    if (!bare && used + with_space > width) {
      new_line();
    } else if (!piece.space.empty()) {
      lines.back() += piece.space;
      used += with_space - text_width;
    }
    if (used + text_width <= width) {
      lines.back() += piece.text;
      used += text_width;
    } else {
      // Only a word too wide for any line gets here: it is cut where each line ends.
      for (std::string_view rest = piece.text; !rest.empty();) {
        std::size_t next = 0;
        next_code_point(rest, next);
        const int one = width_of(rest.substr(0, next));
        if (!bare && used + one > width) new_line();
        lines.back().append(rest.substr(0, next));
        used += one;
        bare = false;
        rest.remove_prefix(next);
      }
    }
    bare = false;
  }
  rtrim(lines.back());
  return lines;
}
