// One file of an hwloc-gather-cpuid folder: the answers of one processor, a row per CPUID run,
//   MASK EAX EBX ECX EDX => EAX EBX ECX EDX
// in hexadecimal, where the mask says which inputs the answer depends on (1 EAX, 4 ECX): a row
// without 4 holds for every sub-leaf and is kept as sub-leaf 0.
#include "recording/recording_reader.h"

namespace recording {

namespace {

constexpr std::string_view kArchitecture = "Architecture: ";  // hwloc-cpuid-info's first line
constexpr std::string_view kMaskComment = "# mask ";          // hwloc-gather-cpuid's first line

class Hwloc : public FrontEnd {
 public:
  explicit Hwloc(const std::string& source) : out_(source, false) {}

  void line(std::string_view text, long n) override {
    if (text.empty() || text[0] == '#') return;
    if (starts_with(text, kArchitecture)) {
      if (text != "Architecture: x86") out_.fail(n, tr(Text::hwloc_not_x86));
      return;
    }
    const char* const kShape = tr(Text::hwloc_row_shape);
    std::string_view p = text;
    uint32_t in[5];
    REG32 r;
    for (uint32_t& v : in) {
      skip_blanks(p);
      if (!read_hex(p, v, false)) out_.fail(n, kShape);
    }
    skip_blanks(p);
    if (p.substr(0, 2) != "=>") out_.fail(n, kShape);
    p.remove_prefix(2);
    for (uint32_t* v : {&r.eax, &r.ebx, &r.ecx, &r.edx}) {
      if (p.empty() || (p[0] != ' ' && p[0] != '\t')) out_.fail(n, kShape);
      skip_blanks(p);
      if (!read_hex(p, *v, false)) out_.fail(n, kShape);
    }
    if (!is_blank(p)) out_.fail(n, kShape);
    if (in[0] > 0xF || (in[0] & 1) == 0) out_.fail(n, tr(Text::hwloc_mask));
    if (!out_.in_block()) out_.begin(n);
    out_.add(in[1], (in[0] & 4) != 0 ? in[3] : 0, r, n);
  }

  std::vector<RecordedRows> finish(long) override { return out_.finish(); }

 private:
  Builder out_;
};

}  // namespace

bool is_hwloc_line(std::string_view line) {
  if (starts_with(line, kMaskComment) || starts_with(line, kArchitecture)) return true;
  return !line.empty() && is_hex(line[0]) && line.find(" => ") != std::string_view::npos;  // a row
}

std::unique_ptr<FrontEnd> hwloc_reader(const std::string& source) { return std::make_unique<Hwloc>(source); }

}  // namespace recording
