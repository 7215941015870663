#include "capture/recorded_machine.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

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
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const char* p = line.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') continue;
    if (line == "CPU:") {  // the one block of `cpuid -r -1`
      processors.emplace_back();
      continue;
    }
    if (line.compare(0, 4, "CPU ") == 0) {
      unsigned cpu = 0;
      char colon = 0;
      if (std::sscanf(line.c_str(), "CPU %u%c", &cpu, &colon) != 2 || colon != ':')
        fail(source, number, "expected \"CPU n:\"");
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
