// The text dumps of CPU-information tools: a block per logical processor under one of the headings
//   ------[ Logical CPU #0 ]------          ------[ CPUID Registers / Logical CPU #0 ]------
//   CPUID Registers (CPU #1):               CPU#000 AffMask: 0x0000000000000001
// (none at all in a dump of one processor or, in a dump of several, each block starting again at
// leaf 0), rows such as
//   CPUID 0000000D: 00000007-00000340-000003C0-40000000 [SL 00]
//   CPUID 00000000 : 00000001 68747541 444D4163 69746E65
// and the tools' headings and decoded text beside them, which say nothing the rows do not. A full
// report holds sections of other things ("------[ CPU Info ]------", "------[ MSR Registers / Logical
// CPU #0 ]------", ...) before and between the processors' blocks; they hold no rows.
#include "recording/recording_reader.h"

#include <algorithm>
#include <optional>

namespace recording {

namespace {

constexpr std::string_view kTrailer =  // libcpuid's test files put their expected values after it
    "--------------------------------------------------------------------------------";

// The block headings: the text before the processor's number and the text after it.
struct Heading {
  std::string_view head, tail;
  bool affinity;  // "CPU#000 AffMask: 0x…": a digit follows the head, and the mask tells blocks apart
};
constexpr Heading kHeadings[] = {
    {"------[ Logical CPU #", " ]------", false},
    {"------[ CPUID Registers / Logical CPU #", " ]------", false},
    {"CPUID Registers (CPU #", "):", false},
    {"CPU#", " AffMask: ", true},
};
constexpr std::string_view kRow = "CPUID ";  // followed by the leaf in hex
// The heading of a section of a full report; those that are not a processor's block hold no rows.
constexpr std::string_view kSectionHead = "------[ ", kSectionTail = " ]------";

bool is_section(std::string_view line) {
  return line.size() >= kSectionHead.size() + kSectionTail.size() && starts_with(line, kSectionHead) &&
         line.substr(line.size() - kSectionTail.size()) == kSectionTail;
}

const Heading* heading_of(std::string_view line) {
  for (const Heading& h : kHeadings) {
    if (!starts_with(line, h.head)) continue;
    if (h.affinity && (line.size() <= h.head.size() || line[h.head.size()] < '0' || line[h.head.size()] > '9'))
      continue;
    return &h;
  }
  return nullptr;
}

std::string_view digits(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  const std::string_view d = text.substr(0, n);
  text.remove_prefix(n);
  return d;
}

const char* shape_words() { return tr(Text::text_dump_row_shape); }

bool is_row(std::string_view line) {
  if (!starts_with(line, kRow) || line.size() <= kRow.size() || !is_hex(line[kRow.size()])) return false;
  // A row's leaf, not a word such as "CPU Name" that only happens to begin with a hex letter.
  const std::size_t end = line.find_first_of(": \t", kRow.size());
  const std::string_view token = line.substr(kRow.size(), end == std::string_view::npos ? end : end - kRow.size());
  return std::all_of(token.begin(), token.end(), is_hex);
}

// Reads a row ("CPUID " and what follows); `sub` set where the row states its sub-leaf. Returns what
// is wrong with it, or null.
const char* parse_row(std::string_view p, uint32_t& leaf, REG32& r, std::optional<uint32_t>& sub) {
  p.remove_prefix(kRow.size());
  if (!hex8(p, leaf)) return shape_words();
  // After the leaf a colon, blanks or both, in any order the tools write them.
  const std::size_t before = p.size();
  skip_blanks(p);
  take(p, ":");
  skip_blanks(p);
  if (p.size() == before) return shape_words();
  // The registers apart by dashes, or by blanks in some tools' dumps; one or the other in a row.
  const bool dashes = p.size() > 8 && p[8] == '-';
  const auto apart = [&](std::string_view& q) {
    if (dashes) return take(q, "-");
    if (q.empty() || (q[0] != ' ' && q[0] != '\t')) return false;
    skip_blanks(q);
    return true;
  };
  if (!hex8(p, r.eax) || !apart(p) || !hex8(p, r.ebx) || !apart(p) || !hex8(p, r.ecx) || !apart(p) || !hex8(p, r.edx))
    return shape_words();
  if (!p.empty() && p[0] != ' ' && p[0] != '\t') return shape_words();
  skip_blanks(p);
  sub.reset();
  if (take(p, "[SL ")) {
    uint32_t s = 0;
    if (!read_hex(p, s, false) || !take(p, "]")) return tr(Text::text_dump_sub_mark);
    sub = s;
  }
  return nullptr;
}

class TextDump : public FrontEnd {
 public:
  // Blocks with no rows are left out: some tools write a heading for a processor they did not read.
  explicit TextDump(const std::string& source) : out_(source, true) {}

  void line(std::string_view text, long n) override {
    trim_blanks(text);
    if (text == kTrailer) {
      ended_ = true;
      return;
    }
    long number;
    if (heading(text, n, number)) {
      if (headless_) out_.fail(n, tr(Text::text_dump_heading_after_headless));
      out_.begin(n, number);
      has_prev_ = false;
      section_line_ = 0;
      return;
    }
    if (is_section(text)) {
      section_line_ = n;
      has_prev_ = false;
      return;
    }
    if (recognise(text) != Form::text_dump) return;  // the tools' other lines
    if (section_line_ != 0)
      out_.fail(n, trf(Text::text_dump_row_outside, std::to_string(section_line_).c_str()));
    row(text, n);
  }

  bool ended() const override { return ended_; }
  std::vector<RecordedRows> finish(long) override { return out_.finish(); }

  RowShape shape(std::string_view text) const override {
    trim_blanks(text);
    if (!is_row(text)) return RowShape::none;
    uint32_t leaf;
    REG32 r;
    std::optional<uint32_t> sub;
    return parse_row(text, leaf, r, sub) == nullptr ? RowShape::whole : RowShape::broken;
  }

 private:
  // True for a block heading, with the number it states; refuses a line that begins as one but is
  // not one.
  bool heading(std::string_view text, long n, long& number) {
    const Heading* h = heading_of(text);
    if (h == nullptr) return false;
    std::string_view p = text.substr(h->head.size());
    const std::string_view d = digits(p);
    take(p, " Virtual");  // the second thread of a core
    // The mask, "0x" or "0X" and its hex digits, in groups split by colons in some tools' dumps.
    if (!take(p, h->tail) ||
        (h->affinity ? !(take(p, "0x") || take(p, "0X")) || p.empty() || !is_hex(p[0]) ||
                           p.find_first_not_of("0123456789abcdefABCDEF:") != std::string_view::npos
                     : !p.empty()))
      out_.fail(n, tr(Text::libcpuid_heading));
    number = heading_number(d);
    if (number < 0) out_.fail(n, not_a_processor_number());
    // Some tools write "CPU#000" above every block and tell them apart by the mask alone.
    if (h->affinity) number = -1;
    return true;
  }

  void row(std::string_view p, long n) {
    uint32_t leaf;
    REG32 r;
    std::optional<uint32_t> stated;
    if (const char* wrong = parse_row(p, leaf, r, stated)) out_.fail(n, wrong);
    // Without headings, each processor's block starts again at leaf 0, which has no sub-leaves.
    if (headless_ && leaf == 0 && std::any_of(out_.block().begin(), out_.block().end(),
                                              [](const Builder::Row& b) { return b.row.leaf == 0; })) {
      out_.begin(n);
      has_prev_ = false;
    }
    const uint32_t sub = stated ? *stated : implicit_sub(leaf, r, n);
    if (!out_.in_block()) {
      headless_ = true;  // a dump of one processor
      out_.begin(n);
    }
    out_.add(leaf, sub, r, n);
    has_prev_ = true;
    prev_leaf_ = leaf;
    prev_sub_ = sub;
  }

  // A row without its sub-leaf: the tools write the sub-leaves of one leaf one after the other, from
  // 0, except that of leaf 0Dh they write sub-leaf 1 only when it says something and then one row
  // for each state component that sub-leaf 0 lists.
  uint32_t implicit_sub(uint32_t leaf, const REG32& r, long n) const {
    if (!has_prev_ || !out_.in_block() || prev_leaf_ != leaf) return 0;
    if (leaf != 0x0D) return prev_sub_ + 1;
    const auto& block = out_.block();
    const auto first = std::find_if(block.begin(), block.end(),
                                    [](const Builder::Row& b) { return b.row.leaf == 0x0D && b.row.sub == 0; });
    if (first == block.end()) return prev_sub_ + 1;
    if (prev_sub_ == 0 && (r.eax & ~0x1Fu) == 0) return 1;  // sub-leaf 1's EAX holds only flags
    const uint64_t components = (uint64_t{first->row.regs.edx} << 32) | first->row.regs.eax;
    for (uint32_t c = std::max(prev_sub_ + 1, 2u); c < 64; ++c)
      if ((components >> c) & 1) return c;
    out_.fail(n, tr(Text::text_dump_state_component));
  }

  Builder out_;
  bool ended_ = false, headless_ = false, has_prev_ = false;
  long section_line_ = 0;  // the heading of the section of other things the lines are in (0: none)
  uint32_t prev_leaf_ = 0, prev_sub_ = 0;
};

}  // namespace

bool is_text_dump_line(std::string_view line) { return heading_of(line) != nullptr || is_section(line) || is_row(line); }

std::unique_ptr<FrontEnd> text_dump_reader(const std::string& source) { return std::make_unique<TextDump>(source); }

}  // namespace recording
