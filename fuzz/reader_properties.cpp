#include "fuzz/reader_properties.h"

#include <cstdio>

#include "fuzz/fuzz_check.h"

MachineRows machine_rows(RecordedMachine& machine) {
  MachineRows rows;
  for (const auto& processor : machine.processors()) rows.emplace_back(processor.begin(), processor.end());
  return rows;
}

std::string to_cpuid_r(const MachineRows& rows) {
  std::string out;
  char line[128];
  for (std::size_t cpu = 0; cpu < rows.size(); ++cpu) {
    std::snprintf(line, sizeof line, "CPU %zu:\n", cpu);
    out += line;
    for (const auto& [key, r] : rows[cpu]) {
      std::snprintf(line, sizeof line, "   0x%08x 0x%02x: eax=0x%08x ebx=0x%08x ecx=0x%08x edx=0x%08x\n",
                    key.first, key.second, r.eax, r.ebx, r.ecx, r.edx);
      out += line;
    }
  }
  return out;
}

std::optional<MachineRows> check_reader(const std::string& text, const ReaderParse& parse) {
  const std::size_t line_count = split_lines(text).size();
  std::optional<MachineRows> rows;
  try {
    RecordedMachine machine = parse(text, kFuzzSource);
    rows = machine_rows(machine);
  } catch (const RecordingError& error) {
    fuzz_check(message_line(error.what(), kFuzzSource, line_count) >= 0,
               std::string("a refusal names the input, a line and a reason: ") + error.what());
    return std::nullopt;
  }

  // Nothing a reader yields can outgrow the text it read.
  std::size_t total = 0;
  for (const auto& processor : *rows) total += processor.size();
  fuzz_check(!rows->empty(), "an accepted recording has a processor");
  fuzz_check(rows->size() <= 65536, "at most 65,536 processors");
  fuzz_check(rows->size() <= text.size() && total <= text.size(), "rows and processors are bounded by the text");

  // The `cpuid -r` form holds every machine a reader yields, unchanged.
  const std::string written = to_cpuid_r(*rows);
  try {
    RecordedMachine again = RecordedMachine::parse(written, "rewritten");
    fuzz_check(machine_rows(again) == *rows, "the machine read back from its cpuid -r form is the same");
  } catch (const RecordingError& error) {
    fuzz_check(false, std::string("the cpuid -r form of an accepted machine reads back: ") + error.what());
  }
  return rows;
}
