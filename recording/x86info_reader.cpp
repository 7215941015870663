// The registers that `x86info -r` prints, a row per leaf (and, in later versions, per sub-leaf past 0):
//   eax in: 0x00000000, eax = 0000000d ebx = 756e6547 ecx = 6c65746e edx = 49656e69
//   eax in: 0x00000004, ecx in: 0x1, eax = 1c004122 ebx = 01c0003f ecx = 0000003f edx = 00000000
// per processor, under "CPU #1", "CPU #2", ... where it tells them apart, or each starting again at
// leaf 0. Its other lines (the version, the decoded text) are skipped.
#include "recording/recording_reader.h"

#include <algorithm>

namespace recording {

namespace {

constexpr std::string_view kRow = "eax in:";
constexpr std::string_view kHeading = "CPU #";  // followed by the processor's number, from 1

bool is_heading(std::string_view text) {
  if (!take(text, kHeading)) return false;
  trim_blanks(text);
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "name = XXXXXXXX"
bool register_named(std::string_view& p, std::string_view name, uint32_t& value) {
  skip_blanks(p);
  if (!take(p, name)) return false;
  skip_blanks(p);
  if (!take(p, "=")) return false;
  skip_blanks(p);
  return hex8(p, value);
}

// Reads a row; returns what is wrong with it, or null.
const char* parse_row(std::string_view p, uint32_t& leaf, uint32_t& sub, REG32& r) {
  const char* const kShape = tr(Text::x86info_row_shape);
  p.remove_prefix(kRow.size());
  skip_blanks(p);
  if (!take(p, "0x") || !hex8(p, leaf) || !take(p, ",")) return kShape;
  skip_blanks(p);
  sub = 0;
  if (take(p, "ecx in:")) {
    skip_blanks(p);
    if (!read_hex(p, sub, true) || !take(p, ",")) return kShape;
  }
  if (!register_named(p, "eax", r.eax) || !register_named(p, "ebx", r.ebx) || !register_named(p, "ecx", r.ecx) ||
      !register_named(p, "edx", r.edx) || !is_blank(p))
    return kShape;
  return nullptr;
}

class X86info : public FrontEnd {
 public:
  // A heading whose processor the tool did not dump leaves no block.
  explicit X86info(const std::string& source) : out_(source, true) {}

  void line(std::string_view text, long n) override {
    trim_blanks(text);
    if (is_heading(text)) {
      out_.begin(n);
      return;
    }
    if (!starts_with(text, kRow)) return;  // the tool's other lines
    uint32_t leaf, sub;
    REG32 r;
    if (const char* wrong = parse_row(text, leaf, sub, r)) out_.fail(n, wrong);
    // Processors the tool found identical, or not told apart, each start again at leaf 0.
    const auto& block = out_.block();
    if (!out_.in_block() || (leaf == 0 && sub == 0 && std::any_of(block.begin(), block.end(), [](const Builder::Row& b) {
                               return b.row.leaf == 0 && b.row.sub == 0;
                             })))
      out_.begin(n);
    out_.add(leaf, sub, r, n);
  }

  RowShape shape(std::string_view text) const override {
    trim_blanks(text);
    if (!starts_with(text, kRow)) return RowShape::none;
    uint32_t leaf, sub;
    REG32 r;
    return parse_row(text, leaf, sub, r) == nullptr ? RowShape::whole : RowShape::broken;
  }

  std::vector<RecordedRows> finish(long) override { return out_.finish(); }

 private:
  Builder out_;
};

}  // namespace

bool is_x86info_line(std::string_view line) { return starts_with(line, kRow); }

std::unique_ptr<FrontEnd> x86info_reader(const std::string& source) { return std::make_unique<X86info>(source); }

}  // namespace recording
