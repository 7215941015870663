// VirtualBox's CPUID dump, in every VBox.log and in `VBoxManage debugvm NAME info cpuid`: under
// headings such as "Raw Standard CPUID Leaves" and "Raw Extended CPUID Leaves", each leaf and sub-leaf
// the guest is shown, then what the host's processor answers for it on the line below:
//   00:00:01.204120 Gst: 00000001/0000  00010677 00010800 80082201 178bfbff
//   00:00:01.204120 Hst:                00010677 01040800 0008e3fd bfebfbff
// A leaf that only the host has stands on a "Hst:" line of its own, with its leaf and sub-leaf. Each
// line may stand behind the log's time stamp; the log's other lines (the decoded features, the rest
// of the log) are skipped. The guest is one processor (the dump shows the first virtual one), and so
// is the host (the one the dump ran on).
#include "recording/recording_reader.h"

#include <optional>

namespace recording {

namespace {

constexpr std::string_view kGuest = "Gst:", kHost = "Hst:";
constexpr std::string_view kDumpHeading = "Raw Standard CPUID Leaves";

// The line behind its time stamp ("00:00:01.204120 ": digits, colons and a dot, then a blank).
std::string_view behind_time_stamp(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && ((line[n] >= '0' && line[n] <= '9') || line[n] == ':' || line[n] == '.')) ++n;
  if (n > 0 && n < line.size() && (line[n] == ' ' || line[n] == '\t') && line.find(':') < n) line.remove_prefix(n);
  skip_blanks(line);
  return line;
}

bool is_row(std::string_view text) { return starts_with(text, kGuest) || starts_with(text, kHost); }

struct Row {
  bool guest;
  std::optional<std::pair<uint32_t, uint32_t>> key;  // (leaf, sub-leaf); none on a host's line below a guest's
  REG32 regs;
};

// Reads a row behind its time stamp; returns what is wrong with it, or null.
const char* parse_row(std::string_view p, Row& row) {
  const char* const kShape = tr(Text::virtualbox_row_shape);
  row.guest = starts_with(p, kGuest);
  p.remove_prefix(kGuest.size());
  if (p.empty() || (p[0] != ' ' && p[0] != '\t')) return kShape;
  skip_blanks(p);
  row.key.reset();
  if (p.size() > 8 && p[8] == '/') {
    uint32_t leaf, sub;
    if (!hex8(p, leaf) || !take(p, "/") || p.size() < 4) return kShape;
    std::string_view four = p.substr(0, 4);
    if (!read_hex(four, sub, false) || !four.empty()) return kShape;
    p.remove_prefix(4);
    row.key = std::pair{leaf, sub};
    if (p.empty() || (p[0] != ' ' && p[0] != '\t')) return kShape;
    skip_blanks(p);
  } else if (row.guest) {
    return kShape;  // a guest's line always states its leaf
  }
  bool first = true;
  for (uint32_t* v : {&row.regs.eax, &row.regs.ebx, &row.regs.ecx, &row.regs.edx}) {
    if (!first && (p.empty() || (p[0] != ' ' && p[0] != '\t'))) return kShape;
    first = false;
    skip_blanks(p);
    if (!hex8(p, *v)) return kShape;
  }
  if (!is_blank(p)) return kShape;
  return nullptr;
}

class VirtualBoxLog : public FrontEnd {
 public:
  explicit VirtualBoxLog(const std::string& source) : guest_(source, false), host_(source, false) {}

  void line(std::string_view text, long n) override {
    const std::string_view p = behind_time_stamp(text);
    if (!is_row(p)) {
      last_guest_.reset();
      return;  // the log's other lines
    }
    Row row;
    if (const char* wrong = parse_row(p, row)) guest_.fail(n, wrong);
    if (row.guest) {
      if (!guest_.in_block()) guest_.begin(n);
      guest_.add(row.key->first, row.key->second, row.regs, n);
      last_guest_ = row.key;
      return;
    }
    if (!row.key && !last_guest_)
      host_.fail(n, tr(Text::virtualbox_host_without_guest));
    const auto key = row.key ? *row.key : *last_guest_;
    last_guest_.reset();
    if (!host_.in_block()) host_.begin(n);
    host_.add(key.first, key.second, row.regs, n);
  }

  RowShape shape(std::string_view text) const override {
    const std::string_view p = behind_time_stamp(text);
    if (!is_row(p)) return RowShape::none;
    Row row;
    return parse_row(p, row) == nullptr ? RowShape::whole : RowShape::broken;
  }

  std::vector<RecordedRows> finish(long) override { return guest_.finish(); }
  bool two_machines() const override { return true; }
  std::vector<RecordedRows> host(std::vector<long>&) override { return host_.finish(); }

 private:
  Builder guest_, host_;
  std::optional<std::pair<uint32_t, uint32_t>> last_guest_;  // the row just above, when it is the guest's
};

}  // namespace

bool is_virtualbox_log_line(std::string_view line) {
  const std::string_view p = behind_time_stamp(line);
  return is_row(p) || p == kDumpHeading;
}

std::unique_ptr<FrontEnd> virtualbox_log_reader(const std::string& source) {
  return std::make_unique<VirtualBoxLog>(source);
}

}  // namespace recording
