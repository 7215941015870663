#include "recording/recording_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>

#include "base/error_words.h"
#include "base/path_text.h"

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

// The forms, in the order their tests are tried: a line that two tests could claim is the first's.
constexpr FormReader kForms[] = {
    {Form::cpuid_r, is_cpuid_r_line, cpuid_r_reader, Text::reader_not_cpuid_r},
    {Form::libcpuid, is_libcpuid_line, libcpuid_reader, Text::reader_not_libcpuid},
    {Form::hwloc, is_hwloc_line, hwloc_reader, Text::reader_not_hwloc},
    {Form::virtualbox_log, is_virtualbox_log_line, virtualbox_log_reader, std::nullopt},
    {Form::vmware_log, is_vmware_log_line, vmware_log_reader, std::nullopt},
    {Form::x86info, is_x86info_line, x86info_reader, std::nullopt},
    {Form::text_dump, is_text_dump_line, text_dump_reader, std::nullopt},
};

// The most lines below a broken row that its join takes: pasted text wraps a row of any form at 72 or
// 80 columns into two or three lines.
constexpr int kJoinedLines = 3;

// The lines of a recording unquoted, with the few below the current one at hand for the join.
class PastedLines {
 public:
  explicit PastedLines(LineReader& lines) : lines_(lines) {}
  bool next(std::string& line, long& number) {
    if (ahead_.empty() && !fetch()) return false;
    line = std::move(ahead_.front().first);
    number = ahead_.front().second;
    ahead_.pop_front();
    return true;
  }
  // The k-th line below the current one (0: the next), or null past the end.
  const std::string* peek(std::size_t k) {
    while (ahead_.size() <= k)
      if (!fetch()) return nullptr;
    return &ahead_[k].first;
  }
  void drop(std::size_t count) { ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(count)); }
  long last_number() const { return lines_.number(); }

 private:
  bool fetch() {
    if (!lines_.next(raw_)) return false;
    ahead_.emplace_back(std::string(unquoted(raw_)), lines_.number());
    return true;
  }
  LineReader& lines_;
  std::string raw_;
  std::deque<std::pair<std::string, long>> ahead_;
};

// Joins a broken row with the lines below it that hold no row of their own, as pasted text wrapped it,
// when the join reads whole; else leaves it to be refused as it stands.
void join_wrapped(std::string& line, PastedLines& pasted, const FrontEnd& reader) {
  std::string joined = line;
  for (std::size_t k = 0; k < kJoinedLines; ++k) {
    const std::string* below = pasted.peek(k);
    if (below == nullptr || is_blank(*below) || reader.shape(*below) != RowShape::none) return;
    joined += ' ';
    joined += *below;
    if (joined.size() > kLineLimit) return;
    const RowShape shape = reader.shape(joined);
    if (shape == RowShape::whole) {
      line = std::move(joined);
      pasted.drop(k + 1);
      return;
    }
    if (shape == RowShape::none) return;
  }
}

// "65,536": a count as the messages write it, with thousands separated.
std::string grouped(std::size_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

const FormReader* form_of(std::string_view line) {
  for (const FormReader& f : kForms)
    if (f.recognises(line)) return &f;
  return nullptr;
}

}  // namespace

void fail(const std::string& source, long line, const std::string& what) {
  throw RecordingError(trf(Text::reader_cannot_read, source.c_str(), line, what.c_str()));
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
  if (bytes > budget_)
    fail(source_, number_ + 1, trf(Text::reader_too_large, kRecordingByteLimit >> 20));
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
    if (byte(0) == 0xFF || byte(0) == 0xFE) fail(source_, 1, tr(Text::reader_utf16));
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
    if (end - at_ + line.size() > kLineLimit)
      fail(source_, number_ + 1, trf(Text::reader_line_too_long, kLineLimit));
    if (end < size_ && kByteKind[static_cast<unsigned char>(text[end])] == kBinary)
      fail(source_, number_ + 1, trf(Text::reader_not_text, hex_byte(static_cast<unsigned char>(text[end])).c_str()));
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
  if (done_.size() >= kRecordingProcessorLimit) fail(line, too_many_processors());
  if (number >= 0) {
    const auto n = static_cast<std::size_t>(number);
    if (seen_.size() <= n) seen_.resize(n + 1, 0);
    if (seen_[n] != 0)
      fail(line, trf(Text::reader_heading_twice, number, seen_[n]));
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
    fail(block_line_, block_number_ >= 0 ? trf(Text::reader_heading_without_rows, block_number_)
                                         : std::string(tr(Text::reader_unnumbered_heading_without_rows)));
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
      fail(r.line, trf(Text::reader_leaf_twice, r.row.leaf, r.row.sub, block_[i - 1].line));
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

std::string not_a_processor_number() {
  return trf(Text::reader_not_processor_number, kRecordingProcessorLimit - 1);
}

std::string too_many_processors() { return trf(Text::reader_too_many_processors, grouped(kRecordingProcessorLimit).c_str()); }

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

bool hex8(std::string_view& text, uint32_t& value) {
  if (text.size() < 8) return false;
  std::string_view eight = text.substr(0, 8);
  if (!read_hex(eight, value, false) || !eight.empty()) return false;
  text.remove_prefix(8);
  return true;
}

bool take(std::string_view& text, std::string_view word) {
  if (text.substr(0, word.size()) != word) return false;
  text.remove_prefix(word.size());
  return true;
}

std::string_view unquoted(std::string_view line) {
  // No form's line starts with ">", so the marks of any depth of quoting go, with the blanks around.
  std::size_t at = 0;
  while (at < line.size() && (line[at] == '>' || line[at] == ' ' || line[at] == '\t')) ++at;
  return line.substr(at);
}

void skip_blanks(std::string_view& text) {
  while (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.remove_prefix(1);
}

void trim_blanks(std::string_view& text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
}

bool is_blank(std::string_view text) {
  skip_blanks(text);
  return text.empty();
}

Form recognise(std::string_view line) {
  const FormReader* f = form_of(line);
  return f != nullptr ? f->form : Form::none;
}

Recording read(LineReader& lines, Form* form, bool form_only) {
  PastedLines pasted(lines);
  std::string line;
  long number = 0;
  std::unique_ptr<FrontEnd> reader;
  long first_free = 0;  // the first line that no form claims, before the form is known
  while (pasted.next(line, number)) {
    if (!reader) {
      if (is_blank(line)) continue;
      const FormReader* f = form_of(line);
      if (f == nullptr) {
        if (first_free == 0) first_free = number;
        continue;
      }
      if (form != nullptr) *form = f->form;
      if (form_only && f->form == Form::hwloc) return {};
      if (first_free != 0 && f->stray_line) fail(lines.source(), first_free, tr(*f->stray_line));
      reader = f->reader(lines.source());
    }
    if (reader->shape(line) == RowShape::broken) join_wrapped(line, pasted, *reader);
    reader->line(line, number);
    if (reader->ended()) break;
  }
  if (!reader) {
    if (first_free == 0) fail(lines.source(), std::max(1L, lines.number()), tr(Text::reader_empty));
    fail(lines.source(), first_free, tr(Text::reader_unknown_form));
  }
  Recording out;
  out.last_line = lines.number();
  out.processors = reader->finish(lines.number());
  out.numbers = reader->numbers();
  out.two_machines = reader->two_machines();
  if (out.two_machines) out.host = reader->host(out.host_numbers);
  if (out.processors.empty() && out.host.empty()) fail(lines.source(), lines.number(), tr(Text::reader_no_processors));
  return out;
}

PuName pu_name(std::string_view filename) {
  if (filename.size() < 3 || !starts_with(filename, "pu")) return PuName::none;
  const std::string_view digits = filename.substr(2);
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return PuName::none;
  return (digits.size() == 1 || digits[0] != '0') && heading_number(digits) >= 0 ? PuName::canonical : PuName::other;
}

std::string not_a_pu_name() {
  return trf(Text::reader_not_pu_name, kRecordingProcessorLimit - 1);
}

void cannot_open(const std::string& source, const std::error_code& error) {
  // What the user named is what is missing, or a folder; any other failure in the writers' words.
  const auto why = [&]() -> std::string {
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) return tr(Text::reader_no_such_file);
    if (error == std::errc::is_a_directory) return tr(Text::reader_is_directory);
    if (error == std::errc::too_many_symbolic_link_levels) return tr(Text::reader_link_loop);
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
      return tr(Text::reader_access_denied);
    if (error == std::errc::filename_too_long) return tr(Text::reader_name_too_long);
    if (error == std::errc::io_error) return tr(Text::reader_io_error);
    return error_words(error);
  };
  throw RecordingError(trf(Text::reader_cannot_open, source.c_str(), why().c_str()));
}

namespace {

const Files* g_lent_files = nullptr;

[[noreturn]] void not_a_file(const std::string& source, Files::Kind kind) {
  const Text what = kind == Files::Kind::directory ? Text::reader_is_directory
                    : kind == Files::Kind::fifo     ? Text::reader_is_fifo
                    : kind == Files::Kind::device   ? Text::reader_is_device
                    : kind == Files::Kind::socket   ? Text::reader_is_socket
                                                    : Text::reader_not_regular_file;
  throw RecordingError(trf(Text::reader_not_regular, source.c_str(), tr(what)));
}

Files::Kind kind_of(fs::file_type type) {
  switch (type) {
    case fs::file_type::regular: return Files::Kind::regular;
    case fs::file_type::directory: return Files::Kind::directory;
    case fs::file_type::fifo: return Files::Kind::fifo;
    case fs::file_type::character:
    case fs::file_type::block: return Files::Kind::device;
    case fs::file_type::socket: return Files::Kind::socket;
    default: return Files::Kind::other;
  }
}

}  // namespace

void lend_files(const Files& files) { g_lent_files = &files; }

std::unique_ptr<std::istream> open_recording(const fs::path& path, const std::string& source) {
  std::error_code error;
  if (g_lent_files != nullptr) {
    Files::Kind kind = Files::Kind::other;
    std::unique_ptr<std::istream> file = g_lent_files->open_for_reading(path, error, kind);
    if (error) cannot_open(source, error);
    if (!file) not_a_file(source, kind);
    return file;
  }
  const fs::file_type type = fs::status(path, error).type();
  if (type == fs::file_type::not_found) error = std::make_error_code(std::errc::no_such_file_or_directory);
  if (error) cannot_open(source, error);
  if (type != fs::file_type::regular) not_a_file(source, kind_of(type));
  errno = 0;
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*file) cannot_open(source, std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
  return file;
}

std::vector<RecordedRows> read_hwloc_folder(const std::string& folder) {
  const fs::path given = text_path(folder);
  const auto pu_files = [](const fs::path& dir) {
    std::vector<std::pair<long, fs::path>> found;
    std::error_code error;
    fs::directory_iterator it(dir, error), end;
    for (; !error && it != end; it.increment(error)) {
      const std::string name = path_text(it->path().filename());
      const PuName kind = pu_name(name);
      if (kind == PuName::none) continue;
      if (kind == PuName::other) throw RecordingError(trf(Text::reader_cannot_read_file, path_text(it->path()).c_str(), not_a_pu_name().c_str()));
      found.emplace_back(heading_number(std::string_view(name).substr(2)), it->path());
    }
    if (error) cannot_open(path_text(dir), error);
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
    throw RecordingError(trf(Text::reader_folder_without_pu, folder.c_str()));

  std::size_t budget = kRecordingByteLimit;
  std::vector<RecordedRows> processors;
  processors.reserve(found.size());
  for (const auto& [number, path] : found) {
    const std::string source = path_text(path);
    const std::unique_ptr<std::istream> file = open_recording(path, source);
    LineReader lines(*file, source, budget);
    auto reader = hwloc_reader(source);
    std::string line;
    while (lines.next(line))
      if (!is_blank(line)) reader->line(line, lines.number());
    std::vector<RecordedRows> one = reader->finish(lines.number());
    if (one.empty()) fail(source, lines.number(), tr(Text::reader_no_rows));
    processors.push_back(std::move(one.front()));
  }
  return processors;
}

}  // namespace recording
