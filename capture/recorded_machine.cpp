#include "capture/recorded_machine.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

constexpr unsigned kMaxProcessor = 65535;

[[noreturn]] void fail(const std::string& source, int line, const std::string& what) {
  throw RecordingError(source + ":" + std::to_string(line) + ": " + what);
}

// Reads "0x" and one to eight hex digits at `p`, advancing it.
bool read_hex(const char*& p, uint32_t& value) {
  if (p[0] != '0' || (p[1] != 'x' && p[1] != 'X')) return false;
  p += 2;
  uint64_t v = 0;
  int digits = 0;
  for (;; ++p, ++digits) {
    const char c = *p;
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    v = v * 16 + static_cast<uint64_t>(d);
    if (digits >= 8) return false;
  }
  value = static_cast<uint32_t>(v);
  return digits > 0;
}

bool expect(const char*& p, const char* word) {
  while (*p == ' ' || *p == '\t') ++p;
  for (; *word; ++word, ++p)
    if (*p != *word) return false;
  return true;
}

}  // namespace

RecordedMachine RecordedMachine::parse(const std::string& text, const std::string& source) {
  std::vector<Rows> processors;
  std::set<unsigned> numbers;
  int number = 0;
  std::size_t next = 0;
  while (next < text.size()) {
    // A line ends in LF, CR LF or a CR alone: recordings pass through editors of every platform.
    const std::size_t end = std::min(text.find_first_of("\r\n", next), text.size());
    std::string line = text.substr(next, end - next);
    next = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    ++number;
    for (const char c : line)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
        fail(source, number, "a control byte in the line");
    const char* p = line.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') continue;
    if (line.compare(0, 3, "CPU") == 0 && (line[3] == ':' || line[3] == ' ')) {
      // "CPU:" is the one block of `cpuid -r -1`; every other block is "CPU n:" with n in decimal,
      // each number once, and nothing but blanks after the colon.
      p = line.c_str() + 3;
      unsigned cpu = 0;
      int digits = 0;
      if (*p == ' ')
        for (++p; *p >= '0' && *p <= '9' && digits <= 5; ++p, ++digits) cpu = cpu * 10 + static_cast<unsigned>(*p - '0');
      if ((line[3] == ' ' && (digits == 0 || digits > 5 || cpu > kMaxProcessor)) || *p++ != ':' || !expect(p, "") ||
          *p != '\0')
        fail(source, number, "expected \"CPU n:\" with n from 0 to 65535");
      if (line[3] == ' ' && !numbers.insert(cpu).second)
        fail(source, number, "processor " + std::to_string(cpu) + " is recorded twice");
      processors.emplace_back();
      continue;
    }
    if (processors.empty()) fail(source, number, "a register row before the first \"CPU n:\" line");
    uint32_t leaf, sub;
    REG32 r;
    if (!read_hex(p, leaf)) fail(source, number, "expected a leaf such as 0x00000000");
    if (!expect(p, "") || !read_hex(p, sub)) fail(source, number, "expected a sub-leaf such as 0x00");
    if (*p++ != ':') fail(source, number, "expected ':' after the sub-leaf");
    if (!expect(p, "eax=") || !read_hex(p, r.eax) || !expect(p, "ebx=") || !read_hex(p, r.ebx) ||
        !expect(p, "ecx=") || !read_hex(p, r.ecx) || !expect(p, "edx=") || !read_hex(p, r.edx))
      fail(source, number, "expected eax=0x... ebx=0x... ecx=0x... edx=0x...");
    if (!expect(p, "") || *p != '\0') fail(source, number, "unexpected text after edx");
    processors.back()[{leaf, sub}] = r;
  }
  if (processors.empty()) fail(source, number, "no \"CPU n:\" block");
  return RecordedMachine(std::move(processors));
}

RecordedMachine RecordedMachine::load(const std::string& path) {
  std::ifstream file(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
  if (!file) throw RecordingError(path + ": cannot be opened");
  std::ostringstream text;
  text << file.rdbuf();
  return parse(text.str(), path);
}

bool RecordedMachine::run_on(unsigned processor) {
  if (processor >= processors_.size()) return false;
  current_ = processor;
  return true;
}

REG32 RecordedMachine::cpuid(uint32_t leaf, uint32_t sub) {
  const auto& rows = processors_[current_];
  const auto found = rows.find({leaf, sub});
  return found == rows.end() ? REG32{} : found->second;
}
