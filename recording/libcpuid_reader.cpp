// libcpuid's raw form: per processor (under "_________________ Logical CPU #0 _________________"
// when there are several) the arrays libcpuid fills, one "name[i]=EAX EBX ECX EDX" line per entry:
// basic_cpuid[i] and ext_cpuid[i] are leaf i and leaf 80000000h + i (libcpuid runs every leaf with
// ECX 0, so sub-leaf 0), the others one leaf's sub-leaves.
#include "recording/recording_reader.h"

#include <array>
#include <optional>

namespace recording {

namespace {

constexpr std::string_view kTrailer =
    "--------------------------------------------------------------------------------";
constexpr std::string_view kHeading = "_________________ Logical CPU #";
constexpr std::string_view kHeadingEnd = " _________________";
constexpr std::string_view kVersion = "version=";  // the writing library's version

struct Array {
  std::string_view name;
  uint32_t leaf;     // the first leaf (whole leaves) or the one leaf (sub-leaves)
  bool sub_leaves;   // entry i is sub-leaf i of `leaf`, else leaf `leaf` + i
  bool complete;     // libcpuid writes all 32 entries of it, in every version
};

constexpr std::array<Array, 9> kArrays{{
    {"basic_cpuid", 0, false, true},
    {"ext_cpuid", 0x80000000u, false, true},
    {"via_cpuid", 0xC0000000u, false, false},
    {"intel_fn4", 0x04, true, false},
    {"intel_fn11", 0x0B, true, false},
    {"intel_fn12h", 0x12, true, false},
    {"intel_fn14h", 0x14, true, false},
    {"amd_fn8000001dh", 0x8000001Du, true, false},
    {"amd_fn80000026h", 0x80000026u, true, false},
}};
constexpr std::size_t kEntryLimit = 64;  // past every array libcpuid has
constexpr std::size_t kComplete = 32;

struct Entry {
  REG32 regs;
  long line;
};

// Reads an entry "name[i]=EAX EBX ECX EDX": its array and index. Returns what is wrong with it, or
// nothing.
std::string parse_entry(std::string_view text, std::size_t& a, long& index, REG32& r) {
  const std::size_t bracket = text.find('[');
  const std::string_view name = text.substr(0, bracket);
  a = 0;
  while (a < kArrays.size() && kArrays[a].name != name) ++a;
  if (bracket == std::string_view::npos || a == kArrays.size())
    return trf(Text::libcpuid_stray_line, std::string(text.substr(0, 40)).c_str());
  std::string_view p = text.substr(bracket + 1);
  std::size_t len = 0;
  while (len < p.size() && p[len] >= '0' && p[len] <= '9') ++len;
  index = len > 0 && len <= 2 ? std::stol(std::string(p.substr(0, len))) : -1;
  if (index < 0 || static_cast<std::size_t>(index) >= kEntryLimit)
    return trf(Text::libcpuid_index, std::to_string(kEntryLimit - 1).c_str());
  p.remove_prefix(len);
  if (p.substr(0, 2) != "]=") return tr(Text::libcpuid_entry_shape);
  p.remove_prefix(2);
  uint32_t* regs[] = {&r.eax, &r.ebx, &r.ecx, &r.edx};
  for (int k = 0; k < 4; ++k) {
    if (k > 0 && (p.empty() || p[0] != ' ')) return tr(Text::libcpuid_registers);
    skip_blanks(p);
    if (!read_hex(p, *regs[k], false)) return tr(Text::libcpuid_registers);
  }
  if (!p.empty()) return tr(Text::libcpuid_after_registers);
  return {};
}

bool is_entry(std::string_view line) {
  // An array's name (lowercase letters, digits and "_"), then "[".
  if (line.empty() || line[0] < 'a' || line[0] > 'z') return false;
  const std::size_t bracket = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_");
  return bracket != std::string_view::npos && line[bracket] == '[';
}

class Libcpuid : public FrontEnd {
 public:
  explicit Libcpuid(const std::string& source) : out_(source, false) {}

  void line(std::string_view text, long n) override {
    trim_blanks(text);
    if (text.empty()) return;
    if (text == kTrailer) {
      ended_ = true;
      return;
    }
    if (starts_with(text, kVersion)) return;
    if (starts_with(text, kHeading)) {
      std::string_view d = text.substr(kHeading.size());
      const std::size_t end = d.find(' ');
      const long number = heading_number(d.substr(0, end));
      if (end == std::string_view::npos || d.substr(end) != kHeadingEnd) out_.fail(n, tr(Text::libcpuid_heading));
      if (number < 0) out_.fail(n, not_a_processor_number());
      if (headless_) out_.fail(n, tr(Text::libcpuid_heading_after_headless));
      close(n);
      out_.begin(n, number);
      open_ = true;
      return;
    }
    entry(text, n);
  }

  bool ended() const override { return ended_; }

  RowShape shape(std::string_view text) const override {
    trim_blanks(text);
    if (!is_entry(text) || starts_with(text, kVersion)) return RowShape::none;
    std::size_t a;
    long index;
    REG32 r;
    return parse_entry(text, a, index, r).empty() ? RowShape::whole : RowShape::broken;
  }

  std::vector<RecordedRows> finish(long last) override {
    close(last);
    return out_.finish();
  }

 private:
  void entry(std::string_view text, long n) {
    std::size_t a;
    long index;
    REG32 r;
    if (const std::string wrong = parse_entry(text, a, index, r); !wrong.empty()) out_.fail(n, wrong);
    const std::string_view name = kArrays[a].name;
    if (!open_) {
      headless_ = true;  // a dump of one processor
      out_.begin(n);
      open_ = true;
    }
    auto& slot = block_[a];
    if (slot.size() <= static_cast<std::size_t>(index)) slot.resize(static_cast<std::size_t>(index) + 1);
    if (slot[static_cast<std::size_t>(index)])
      out_.fail(n, trf(Text::libcpuid_entry_twice, std::string(name).c_str(), std::to_string(index).c_str(),
                       std::to_string(slot[static_cast<std::size_t>(index)]->line).c_str()));
    slot[static_cast<std::size_t>(index)] = Entry{r, n};
    last_line_ = n;
  }

  // Checks that the block is whole and turns its arrays into rows, as libcpuid means them: a leaf past
  // the highest that leaf 0 (80000000h, C0000000h) states is not one the processor has.
  void close(long n) {
    if (!open_) return;
    open_ = false;
    ++blocks_;
    const long at = last_line_ != 0 ? last_line_ : n;
    for (std::size_t a = 0; a < kArrays.size(); ++a) {
      const auto& slot = block_[a];
      const std::string name(kArrays[a].name);
      const std::size_t want = kArrays[a].complete ? kComplete : slot.size();
      for (std::size_t i = 0; i < want; ++i)
        if (i >= slot.size() || !slot[i])
          out_.fail(at, trf(Text::libcpuid_entry_missing, name.c_str(), std::to_string(i).c_str()));
      if (blocks_ == 1) {
        sizes_[a] = slot.size();
      } else if (slot.size() != sizes_[a]) {
        out_.fail(at, trf(Text::libcpuid_count_differs, name.c_str()));
      }
    }
    const auto highest = [&](std::size_t a, uint32_t base) -> std::optional<uint32_t> {
      if (block_[a].empty()) return std::nullopt;
      const uint32_t h = block_[a][0]->regs.eax;
      return h >= base ? std::optional<uint32_t>(h) : std::nullopt;
    };
    const std::optional<uint32_t> top[] = {highest(0, 0), highest(1, 0x80000000u), highest(2, 0xC0000000u)};
    const auto has_leaf = [&](uint32_t leaf) {
      const int range = leaf >= 0xC0000000u ? 2 : leaf >= 0x80000000u ? 1 : 0;
      return top[range] && leaf <= *top[range];
    };
    for (std::size_t a = 0; a < kArrays.size(); ++a) {
      const Array& array = kArrays[a];
      for (std::size_t i = 0; i < block_[a].size(); ++i) {
        const Entry& e = *block_[a][i];
        if (array.sub_leaves) {
          if (has_leaf(array.leaf)) out_.add(array.leaf, static_cast<uint32_t>(i), e.regs, e.line);
          continue;
        }
        const uint32_t leaf = array.leaf + static_cast<uint32_t>(i);
        // A leaf with an array of its sub-leaves takes sub-leaf 0 from there.
        bool in_table = false;
        for (std::size_t t = 0; t < kArrays.size(); ++t)
          in_table |= kArrays[t].sub_leaves && kArrays[t].leaf == leaf && !block_[t].empty();
        // The highest-leaf answer itself is kept whatever it says: a processor without extended
        // leaves still answered 80000000h.
        if (!in_table && (i == 0 ? a != 2 || has_leaf(leaf) : has_leaf(leaf))) out_.add(leaf, 0, e.regs, e.line);
      }
    }
    for (auto& slot : block_) slot.clear();
    last_line_ = 0;
  }

  Builder out_;
  std::array<std::vector<std::optional<Entry>>, kArrays.size()> block_;
  std::array<std::size_t, kArrays.size()> sizes_{};
  bool open_ = false, ended_ = false, headless_ = false;
  std::size_t blocks_ = 0;
  long last_line_ = 0;
};

}  // namespace

bool is_libcpuid_line(std::string_view line) {
  return starts_with(line, kVersion) || starts_with(line, kHeading) || is_entry(line);
}

std::unique_ptr<FrontEnd> libcpuid_reader(const std::string& source) { return std::make_unique<Libcpuid>(source); }

}  // namespace recording
