// The raw format of `cpuid -r`: one "CPU n:" block per processor ("CPU:" for `cpuid -r -1`), one
// "0xLEAF 0xSUB: eax=0x... ebx=0x... ecx=0x... edx=0x..." row per answer.
#include "recording/recording_reader.h"

namespace recording {

namespace {

constexpr std::string_view kSoleHeading = "CPU:";  // cpuid -r -1
constexpr std::string_view kHeading = "CPU ";      // followed by the processor's number and a colon

bool expect(std::string_view& text, std::string_view word) {
  skip_blanks(text);
  if (text.substr(0, word.size()) != word) return false;
  text.remove_prefix(word.size());
  return true;
}

// A row's start: its leaf.
bool is_row(std::string_view text) {
  skip_blanks(text);
  return starts_with(text, "0x") || starts_with(text, "0X");
}

// Reads a register row; returns what is wrong with it, or null.
const char* parse_row(std::string_view p, uint32_t& leaf, uint32_t& sub, REG32& r) {
  skip_blanks(p);
  if (!read_hex(p, leaf, true)) return tr(Text::cpuid_r_no_leaf);
  skip_blanks(p);
  if (!read_hex(p, sub, true)) return tr(Text::cpuid_r_no_sub);
  if (p.empty() || p[0] != ':') return tr(Text::cpuid_r_no_colon);
  p.remove_prefix(1);
  if (!expect(p, "eax=") || !read_hex(p, r.eax, true) || !expect(p, "ebx=") || !read_hex(p, r.ebx, true) ||
      !expect(p, "ecx=") || !read_hex(p, r.ecx, true) || !expect(p, "edx=") || !read_hex(p, r.edx, true))
    return tr(Text::cpuid_r_row_shape);
  if (!is_blank(p)) return tr(Text::cpuid_r_after_edx);
  return nullptr;
}

class CpuidR : public FrontEnd {
 public:
  explicit CpuidR(const std::string& source) : out_(source, false) {}

  void line(std::string_view text, long n) override {
    std::string_view p = text;
    skip_blanks(p);
    if (p.empty()) return;
    if (text == kSoleHeading) {
      out_.begin(n);
      return;
    }
    if (starts_with(text, kHeading)) {
      const std::string_view rest = text.substr(kHeading.size());
      const std::size_t colon = rest.find(':');
      if (colon == std::string_view::npos) out_.fail(n, tr(Text::cpuid_r_not_heading));
      const long number = heading_number(rest.substr(0, colon));
      if (number < 0) out_.fail(n, not_a_processor_number());
      if (rest.find_first_not_of(' ', colon + 1) != std::string_view::npos)
        out_.fail(n, tr(Text::cpuid_r_after_colon));
      out_.begin(n, number);
      return;
    }
    if (!out_.in_block()) out_.fail(n, tr(Text::cpuid_r_row_before_heading));
    uint32_t leaf, sub;
    REG32 r;
    if (const char* wrong = parse_row(p, leaf, sub, r)) out_.fail(n, wrong);
    out_.add(leaf, sub, r, n);
  }

  // A row starts with its leaf; what follows a row's start wrapped off it starts with no "0x".
  RowShape shape(std::string_view text) const override {
    if (!is_row(text)) return RowShape::none;
    uint32_t leaf, sub;
    REG32 r;
    return parse_row(text, leaf, sub, r) == nullptr ? RowShape::whole : RowShape::broken;
  }

  std::vector<RecordedRows> finish(long) override { return out_.finish(); }
  // The tool's "CPU n:" is the number it moved itself to.
  std::vector<long> numbers() const override { return out_.numbers(); }

 private:
  Builder out_;
};

}  // namespace

bool is_cpuid_r_line(std::string_view line) {
  if (line == kSoleHeading) return true;
  // "CPU n:", and not a tool's "CPU Type     : ..." line, whose name holds blanks before the colon.
  if (starts_with(line, kHeading)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view name = line.substr(kHeading.size(), colon - kHeading.size());
    return !name.empty() && name.find_first_of(" \t") == std::string_view::npos;
  }
  return is_row(line);
}

std::unique_ptr<FrontEnd> cpuid_r_reader(const std::string& source) { return std::make_unique<CpuidR>(source); }

}  // namespace recording
