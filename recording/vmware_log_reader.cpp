// VMware's CPUID lines in every vmware.log, each behind a date and the "vmx|" of the thread that wrote
// it (and, in later versions, a tag such as "I125:"):
//   Nov  2 09:14:04.214: vmx| CPUID[0] level 00000001, 0: 0x00040f12 0x00020800 0x00002001 0x178bfbff
//   2026-11-02T09:14:03.416+01:00| vmx| I125: hostCPUID level 0000000d, 2e: 0x00000000 0x00000000 ...
// "CPUID[N]" is what host processor N answers, "hostCPUID" the host's answers again as one processor,
// "guestCPUID" (and "guest vs. host CPUID guest") what the guest is shown; the sub-leaf after the comma
// is in hex. The log's other lines
// are skipped. The host is its CPUID[N] blocks, one processor each, or its hostCPUID block where the
// log has none of those; the guest is one processor.
#include "recording/recording_reader.h"

namespace recording {

namespace {

constexpr std::string_view kThread = "vmx| ";
constexpr std::string_view kProcessor = "CPUID[", kHostOnce = "hostCPUID ", kGuest = "guestCPUID ";
constexpr std::string_view kLevel = "level ";
// Later versions write the guest's leaves again in a table beside the host's where they differ; its
// guest rows are the guest's, whole ("*host" rows, which leave out what is the same, are not read).
constexpr std::string_view kGuestBesideHost = "guest vs. host CPUID guest ";

// The line behind its date and thread, and the tag after them ("I125: ": a capital and three digits).
std::string_view behind_date(std::string_view line) {
  const std::size_t thread = line.find(kThread);
  if (thread != std::string_view::npos) line.remove_prefix(thread + kThread.size());
  if (line.size() >= 6 && line[0] >= 'A' && line[0] <= 'Z' && line[4] == ':' && line[5] == ' ' &&
      std::string_view("0123456789").find(line[1]) != std::string_view::npos &&
      std::string_view("0123456789").find(line[2]) != std::string_view::npos &&
      std::string_view("0123456789").find(line[3]) != std::string_view::npos)
    line.remove_prefix(6);
  skip_blanks(line);
  return line;
}

enum class Block { processor, host, guest };

// A row's start: one of the three names, then "level". `number` is the processor of a CPUID[N] row.
bool is_row(std::string_view p, Block* block = nullptr, long* number = nullptr) {
  Block b = Block::guest;
  long n = -1;
  if (take(p, kHostOnce)) {
    b = Block::host;
  } else if (take(p, kProcessor)) {
    const std::size_t close = p.find("] ");
    if (close == std::string_view::npos) return false;
    n = heading_number(p.substr(0, close));
    p.remove_prefix(close + 2);
    b = Block::processor;
  } else if (!take(p, kGuest) && !take(p, kGuestBesideHost)) {
    return false;
  }
  if (!starts_with(p, kLevel)) return false;
  if (block != nullptr) *block = b;
  if (number != nullptr) *number = n;
  return true;
}

// Reads a row behind its date; returns what is wrong with it, or null.
const char* parse_row(std::string_view p, uint32_t& leaf, uint32_t& sub, REG32& r) {
  const char* const kShape = tr(Text::vmware_row_shape);
  p.remove_prefix(p.find(kLevel) + kLevel.size());
  if (!hex8(p, leaf) || !take(p, ",")) return kShape;
  skip_blanks(p);
  if (!read_hex(p, sub, false) || !take(p, ":")) return kShape;
  for (uint32_t* v : {&r.eax, &r.ebx, &r.ecx, &r.edx}) {
    if (p.empty() || (p[0] != ' ' && p[0] != '\t')) return kShape;
    skip_blanks(p);
    if (!take(p, "0x") || !hex8(p, *v)) return kShape;
  }
  if (!is_blank(p)) return kShape;
  return nullptr;
}

class VmwareLog : public FrontEnd {
 public:
  explicit VmwareLog(const std::string& source)
      : guest_(source, false), once_(source, false), processors_(source, false) {}

  void line(std::string_view text, long n) override {
    const std::string_view p = behind_date(text);
    Block block;
    long number = -1;
    if (!is_row(p, &block, &number)) return;  // the log's other lines
    if (block == Block::processor && number < 0) processors_.fail(n, not_a_processor_number());
    uint32_t leaf, sub;
    REG32 r;
    if (const char* wrong = parse_row(p, leaf, sub, r)) guest_.fail(n, wrong);
    Builder& out = block == Block::guest ? guest_ : block == Block::host ? once_ : processors_;
    if (block == Block::processor ? number != current_ : !out.in_block()) {
      out.begin(n, block == Block::processor ? number : -1);
      if (block == Block::processor) current_ = number;
    }
    out.add(leaf, sub, r, n);
  }

  RowShape shape(std::string_view text) const override {
    const std::string_view p = behind_date(text);
    if (!is_row(p)) return RowShape::none;
    uint32_t leaf, sub;
    REG32 r;
    return parse_row(p, leaf, sub, r) == nullptr ? RowShape::whole : RowShape::broken;
  }

  std::vector<RecordedRows> finish(long) override { return guest_.finish(); }
  bool two_machines() const override { return true; }
  std::vector<RecordedRows> host(std::vector<long>& numbers) override {
    std::vector<RecordedRows> each = processors_.finish();
    if (each.empty()) return once_.finish();
    numbers = processors_.numbers();
    return each;
  }

 private:
  Builder guest_, once_, processors_;
  long current_ = -1;  // the host processor of the CPUID[N] block being read
};

}  // namespace

bool is_vmware_log_line(std::string_view line) { return is_row(behind_date(line)); }

std::unique_ptr<FrontEnd> vmware_log_reader(const std::string& source) { return std::make_unique<VmwareLog>(source); }

}  // namespace recording
