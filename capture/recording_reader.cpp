#include "capture/recording_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "capture/path_text.h"

namespace fs = std::filesystem;

namespace recording {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// What each byte is to a line: text (printable ASCII, the tab, and bytes of 80h and above, which the
// tools' headings and decoded lines may hold in UTF-8 or a code page; no register row can), its end,
// or no text at all.
enum ByteKind : unsigned char { kText, kEnd, kBinary };
constexpr auto kByteKind = [] {
  std::array<ByteKind, 256> kinds{};
  for (int c = 0; c < 256; ++c) kinds[c] = (c >= 0x20 && c != 0x7F) || c == '\t' ? kText : kBinary;
  kinds['\n'] = kinds['\r'] = kEnd;
  return kinds;
}();

std::string hex_byte(int c) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(c));
  return text;
}

bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

void fail(const std::string& source, long line, const std::string& what) {
  throw RecordingError("記録を読み取れません: " + source + ":" + std::to_string(line) + ": " + what);
}

LineReader::LineReader(std::istream& in, const std::string& source, std::size_t& budget)
    : in_(&in), buffer_(kChunk), source_(source), budget_(budget) {}

LineReader::LineReader(std::string_view text, const std::string& source, std::size_t& budget)
    : text_(text), size_(text.size()), source_(source), budget_(budget) {}

bool LineReader::fill() {
  if (at_ < size_) return true;
  if (in_ == nullptr || !*in_) return false;
  in_->read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  size_ = static_cast<std::size_t>(in_->gcount());
  at_ = 0;
  return size_ > 0;
}

void LineReader::consume(std::size_t bytes) {
  if (bytes > budget_) fail(source_, number_ + 1, "記録が大きすぎます（256 MiB まで）");
  budget_ -= bytes;
  at_ += bytes;
}

bool LineReader::next(std::string& line) {
  line.clear();
  if (!started_) {
    // A byte order mark: UTF-8's is dropped; UTF-16 is no text that any dump form is written in.
    started_ = true;
    if (!fill()) return false;
    const auto byte = [&](std::size_t i) { return i < size_ ? static_cast<unsigned char>(data()[i]) : -1; };
    if (byte(0) == 0xFF || byte(0) == 0xFE) fail(source_, 1, "UTF-16 で書かれています（UTF-8 か ASCII のテキストにしてください）");
    if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) consume(3);
  }
  bool any = false;
  while (fill()) {
    const char* text = data();
    if (after_cr_) {
      after_cr_ = false;
      if (text[at_] == '\n') {  // the LF of a CR LF
        consume(1);
        continue;
      }
    }
    any = true;
    // Scans no further than one byte past the longest line allowed.
    const std::size_t stop = std::min(size_, at_ + (kLineLimit - line.size()) + 1);
    std::size_t end = at_;
    while (end < stop && kByteKind[static_cast<unsigned char>(text[end])] == kText) ++end;
    if (end - at_ + line.size() > kLineLimit) fail(source_, number_ + 1, "行が長すぎます（4096 バイトまで）");
    if (end < size_ && kByteKind[static_cast<unsigned char>(text[end])] == kBinary)
      fail(source_, number_ + 1, "テキストではないバイト " + hex_byte(static_cast<unsigned char>(text[end])) + " があります");
    line.append(text + at_, end - at_);
    consume(end - at_);
    if (end < size_) {
      after_cr_ = text[end] == '\r';
      consume(1);
      break;
    }
  }
  if (!any) return false;
  ++number_;
  return true;
}

void Builder::begin(long line, long number) {
  close();
  if (done_.size() >= kRecordingProcessorLimit) fail(line, "プロセッサが多すぎます（65,536 個まで）");
  if (number >= 0) {
    const auto n = static_cast<std::size_t>(number);
    if (seen_.size() <= n) seen_.resize(n + 1, 0);
    if (seen_[n] != 0)
      fail(line, "プロセッサ " + std::to_string(number) + " の見出しが 2 度目です（最初は " + std::to_string(seen_[n]) +
                     " 行目）");
    seen_[n] = line;
  }
  open_ = true;
  block_line_ = line;
  block_number_ = number;
}

void Builder::add(uint32_t leaf, uint32_t sub, REG32 regs, long line) { block_.push_back({{leaf, sub, regs}, line}); }

void Builder::close() {
  if (!open_) return;
  open_ = false;
  if (block_.empty()) {
    if (drop_empty_) return;
    fail(block_line_, "プロセッサ" + (block_number_ >= 0 ? " " + std::to_string(block_number_) : std::string()) +
                          " の見出しの後にレジスタの行がありません");
  }
  std::stable_sort(block_.begin(), block_.end(), [](const Row& a, const Row& b) {
    return a.row.leaf != b.row.leaf ? a.row.leaf < b.row.leaf : a.row.sub < b.row.sub;
  });
  RecordedRows rows;
  rows.reserve(block_.size());
  for (std::size_t i = 0; i < block_.size(); ++i) {
    const Row& r = block_[i];
    if (i > 0 && block_[i - 1].row.leaf == r.row.leaf && block_[i - 1].row.sub == r.row.sub) {
      if (block_[i - 1].row.regs == r.row.regs) continue;  // a row written twice says nothing new
      char what[256];
      std::snprintf(what, sizeof what, "リーフ 0x%X サブリーフ 0x%X が同じプロセッサに違う値で 2 度あります（最初は %ld 行目）",
                    r.row.leaf, r.row.sub, block_[i - 1].line);
      fail(r.line, what);
    }
    rows.push_back(r.row);
  }
  block_.clear();
  done_.push_back(std::move(rows));
  numbers_.push_back(block_number_);
}

std::vector<RecordedRows> Builder::finish() {
  close();
  return std::move(done_);
}

long heading_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return -1;
  long n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n < static_cast<long>(kRecordingProcessorLimit) ? n : -1;
}

bool read_hex(std::string_view& text, uint32_t& value, bool prefixed) {
  if (prefixed) {
    if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    text.remove_prefix(2);
  }
  std::size_t n = 0;
  uint32_t v = 0;
  while (n < text.size() && is_hex(text[n])) {
    if (n == 8) return false;
    const char c = text[n];
    v = v * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    ++n;
  }
  if (n == 0) return false;
  text.remove_prefix(n);
  value = v;
  return true;
}

void skip_blanks(std::string_view& text) {
  while (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.remove_prefix(1);
}

bool is_blank(std::string_view text) {
  skip_blanks(text);
  return text.empty();
}

Form recognise(std::string_view line) {
  if (line == "CPU:" || starts_with(line, "CPU ")) return Form::cpuid_r;
  std::string_view t = line;
  skip_blanks(t);
  if (starts_with(t, "0x") || starts_with(t, "0X")) return Form::cpuid_r;

  if (starts_with(line, "version=") || starts_with(line, "_________________ Logical CPU #")) return Form::libcpuid;
  if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') {
    const std::size_t bracket = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_");
    if (bracket != std::string_view::npos && line[bracket] == '[') return Form::libcpuid;
  }

  if (starts_with(line, "# mask ") || starts_with(line, "Architecture: ")) return Form::hwloc;
  if (!line.empty() && is_hex(line[0]) && line.find(" => ") != std::string_view::npos) return Form::hwloc;

  if (starts_with(line, "------[ Logical CPU #") || starts_with(line, "------[ CPUID Registers / Logical CPU #") ||
      starts_with(line, "CPUID Registers (CPU #") ||
      (starts_with(line, "CPU#") && line.size() > 4 && line[4] >= '0' && line[4] <= '9'))
    return Form::text_dump;
  if (starts_with(line, "CPUID ") && line.size() > 6 && is_hex(line[6])) {
    // A row's leaf, not a word such as "CPU Name" that only happens to begin with a hex letter.
    const std::size_t end = line.find_first_of(": \t", 6);
    const std::string_view token = line.substr(6, end == std::string_view::npos ? std::string_view::npos : end - 6);
    if (std::all_of(token.begin(), token.end(), is_hex)) return Form::text_dump;
  }
  return Form::none;
}

std::vector<RecordedRows> read(LineReader& lines, Form* form, bool form_only, std::vector<long>* numbers) {
  std::string line;
  std::unique_ptr<FrontEnd> reader;
  long first_free = 0;  // the first line that no form claims, before the form is known
  while (lines.next(line)) {
    if (!reader) {
      if (is_blank(line)) continue;
      const Form f = recognise(line);
      if (f == Form::none) {
        if (first_free == 0) first_free = lines.number();
        continue;
      }
      if (form != nullptr) *form = f;
      if (form_only && f == Form::hwloc) return {};
      // Only the tools' text dumps hold free text beside their rows.
      if (first_free != 0 && f != Form::text_dump) {
        const char* what = f == Form::cpuid_r    ? "cpuid -r 形式の記録として読めない行です"
                           : f == Form::libcpuid ? "libcpuid の raw 形式の記録として読めない行です"
                                                 : "hwloc-gather-cpuid の記録として読めない行です";
        fail(lines.source(), first_free, what);
      }
      reader = f == Form::cpuid_r     ? cpuid_r_reader(lines.source())
               : f == Form::text_dump ? text_dump_reader(lines.source())
               : f == Form::libcpuid  ? libcpuid_reader(lines.source())
                                      : hwloc_reader(lines.source());
    }
    reader->line(line, lines.number());
    if (reader->ended()) break;
  }
  if (!reader) {
    if (first_free == 0) fail(lines.source(), lines.number(), "記録が空です");
    fail(lines.source(), first_free,
         "記録の形式が分かりません（cpuid -r、CPU 情報ツールのテキストダンプ、libcpuid の raw 形式、"
         "hwloc-gather-cpuid のどれでもありません）");
  }
  std::vector<RecordedRows> processors = reader->finish(lines.number());
  if (processors.empty()) fail(lines.source(), lines.number(), "プロセッサの記録がありません");
  if (numbers != nullptr) *numbers = reader->numbers();
  return processors;
}

std::vector<RecordedRows> read_hwloc_folder(const std::string& folder) {
  const fs::path given = text_path(folder);
  const auto pu_files = [](const fs::path& dir) {
    std::vector<std::pair<long, fs::path>> found;
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
      const std::string name = path_text(it->path().filename());
      if (name.size() < 3 || name.compare(0, 2, "pu") != 0 || (name.size() > 3 && name[2] == '0')) continue;
      const long n = heading_number(std::string_view(name).substr(2));
      if (n < 0) continue;
      found.emplace_back(n, it->path());
      if (found.size() > kRecordingProcessorLimit) break;
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  auto found = pu_files(given);
  fs::path dir = given;
  std::error_code error;
  if (found.empty() && fs::is_directory(given / "cpuid", error)) {
    dir = given / "cpuid";  // the folder that hwloc-gather-topology writes around the gather
    found = pu_files(dir);
  }
  if (found.empty())
    throw RecordingError("記録を読み取れません: " + folder +
                         ": ディレクトリです（hwloc-gather-cpuid のフォルダーなら pu0、pu1、… のファイルがありますが、"
                         "このディレクトリにも、その中の cpuid にもありません）");
  if (found.size() > kRecordingProcessorLimit)
    throw RecordingError("記録を読み取れません: " + folder + ": プロセッサが多すぎます（65,536 個まで）");

  std::size_t budget = kRecordingByteLimit;
  std::vector<RecordedRows> processors;
  processors.reserve(found.size());
  for (const auto& [number, path] : found) {
    const std::string source = path_text(path);
    std::ifstream file(path, std::ios::binary);
    if (!file) throw RecordingError("記録を開けません: " + source);
    LineReader lines(file, source, budget);
    auto reader = hwloc_reader(source);
    std::string line;
    while (lines.next(line))
      if (!is_blank(line)) reader->line(line, lines.number());
    std::vector<RecordedRows> one = reader->finish(lines.number());
    if (one.empty()) fail(source, lines.number(), "レジスタの行がありません");
    processors.push_back(std::move(one.front()));
  }
  return processors;
}

}  // namespace recording
