// The `cpuid -r` reader, held against a reference written from the format's grammar: whatever the
// reader accepts, every line of it must be a header, a register row or blank, and the reader must
// yield exactly the machine those lines describe.
#include <regex>
#include <set>

#include "fuzz/fuzz_check.h"
#include "fuzz/reader_properties.h"

namespace {

const std::regex kBlank(R"([ \t]*)");
const std::regex kHeader(R"([ \t]*CPU(?: ([0-9]{1,5}))?:[ \t]*)");
#define HEX "0[xX]([0-9a-fA-F]{1,8})"
const std::regex kRow(R"([ \t]*)" HEX R"([ \t]+)" HEX R"(:[ \t]*eax=)" HEX R"([ \t]*ebx=)" HEX
                      R"([ \t]*ecx=)" HEX R"([ \t]*edx=)" HEX R"([ \t]*)");
#undef HEX

uint32_t hex(const std::ssub_match& digits) { return static_cast<uint32_t>(std::stoul(digits.str(), nullptr, 16)); }

// The machine the text describes, or nothing when a line is none of the three kinds, a row comes
// before the first header, a processor number is out of range or repeats, or there is no header. A
// UTF-8 byte order mark before the first line is no part of the text, as the line reader has it.
std::optional<MachineRows> reference(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  MachineRows rows;
  std::set<unsigned long> numbers;
  std::smatch m;
  for (const std::string_view view : split_lines(text)) {
    const std::string line(view);
    if (std::regex_match(line, kBlank)) continue;
    if (std::regex_match(line, m, kHeader)) {
      if (m[1].matched) {
        const unsigned long number = std::stoul(m[1].str());
        if (number > 65535 || !numbers.insert(number).second) return std::nullopt;
      }
      rows.emplace_back();
      continue;
    }
    if (rows.empty() || !std::regex_match(line, m, kRow)) return std::nullopt;
    rows.back()[{hex(m[1]), hex(m[2])}] = REG32{hex(m[3]), hex(m[4]), hex(m[5]), hex(m[6])};
  }
  if (rows.empty()) return std::nullopt;
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = input_text(data, size);
  const auto read = check_reader(text, front_end(recording::cpuid_r_reader));
  if (read) {
    const auto expected = reference(text);
    fuzz_check(expected.has_value(), "an accepted recording holds only headers, register rows and blank lines");
    fuzz_check(*read == *expected, "the reader yields the processors and rows the lines describe");
  }
  return 0;
}
