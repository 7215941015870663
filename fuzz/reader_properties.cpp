/*
 * Turns one dump form's line reader into a parse function, and tests what such a function yields.
 * check_reader parses the text, copies the machine into sorted maps, checks their size against the
 * text, then writes them out in three dump forms and parses each again. Only rows and processor
 * order are compared. A refusal of the input is a normal outcome if its message is well formed,
 * while a refusal of rewritten text fails the check.
 */
#include "fuzz/reader_properties.h"

#include <cstdio>

#include "fuzz/fuzz_check.h"

ReaderParse front_end(std::unique_ptr<recording::FrontEnd> (*make)(const std::string& source)) {
  return [make](const std::string& text, const std::string& source) {
    // The budget and the reader are made anew on each call, so nothing carries over from one
    // parsed text to the next.
    std::size_t budget = kRecordingByteLimit;
    recording::LineReader lines(std::string_view(text), source, budget);
    const std::unique_ptr<recording::FrontEnd> reader = make(source);
    std::string line;
    while (!reader->ended() && lines.next(line)) reader->line(line, lines.number());
    std::vector<RecordedRows> processors = reader->finish(lines.number());
    if (processors.empty()) recording::fail(source, lines.number(), "no processor");
    return RecordedMachine(std::move(processors));
  };
}

MachineRows machine_rows(RecordedMachine& machine) {
  MachineRows rows(machine.processor_count());
  for (unsigned p = 0; p < machine.processor_count(); ++p) {
    const RecordedRows& recorded = machine.rows(p);
    for (std::size_t i = 0; i < recorded.size(); ++i) {
      // Checked on the recorded rows because the map below would sort them and merge equal keys,
      // hiding both mistakes. At i == 0 the test stops before it reads recorded[i - 1].
      fuzz_check(i == 0 || std::pair{recorded[i - 1].leaf, recorded[i - 1].sub} < std::pair{recorded[i].leaf, recorded[i].sub},
                 "a processor's rows are sorted, each (leaf, sub-leaf) once");
      rows[p][{recorded[i].leaf, recorded[i].sub}] = recorded[i].regs;
    }
  }
  return rows;
}

std::string to_cpuid_r(const MachineRows& rows) {
  std::string out;
  char line[128];
  for (std::size_t cpu = 0; cpu < rows.size(); ++cpu) {
    // Numbered by position, so a lone "CPU 7:" is rewritten as "CPU 0:".
    std::snprintf(line, sizeof line, "CPU %zu:\n", cpu);
    out += line;
    for (const auto& [key, r] : rows[cpu]) {
      // The 02 is a least width: sub-leaf 0x100 still prints in full, and eight digits there make
      // a row of 86 characters, within the buffer.
      std::snprintf(line, sizeof line, "   0x%08x 0x%02x: eax=0x%08x ebx=0x%08x ecx=0x%08x edx=0x%08x\n",
                    key.first, key.second, r.eax, r.ebx, r.ecx, r.edx);
      out += line;
    }
  }
  return out;
}

std::string to_text_dump(const MachineRows& rows) {
  std::string out;
  char line[128];
  for (std::size_t cpu = 0; cpu < rows.size(); ++cpu) {
    std::snprintf(line, sizeof line, "------[ Logical CPU #%zu ]------\n", cpu);
    out += line;
    for (const auto& [key, r] : rows[cpu]) {
      std::snprintf(line, sizeof line, "CPUID %08X: %08X-%08X-%08X-%08X [SL %02X]\n", key.first, r.eax, r.ebx, r.ecx,
                    r.edx, key.second);
      out += line;
    }
  }
  return out;
}

std::string to_hwloc_pu(const MachineRows::value_type& processor) {
  std::string out;
  char line[128];
  for (const auto& [key, r] : processor) {
    // Leaf 4, sub-leaf 1 becomes "5 4 0 1 0 => ...". The hwloc reader takes the sub-leaf from the
    // fourth number only when the mask has bit 4; with mask 1 it would file the row under sub-leaf
    // 0.
    std::snprintf(line, sizeof line, "5 %x 0 %x 0 => %x %x %x %x\n", key.first, key.second, r.eax, r.ebx, r.ecx, r.edx);
    out += line;
  }
  return out;
}

namespace {

// Reads `text` with `parse` and checks that it gives `rows`.
void reads_back(const ReaderParse& parse, const std::string& text, const MachineRows& rows, const char* form) {
  try {
    RecordedMachine again = parse(text, "rewritten");
    fuzz_check(machine_rows(again) == rows, std::string("the machine read back from its ") + form + " is the same");
  } catch (const RecordingError& error) {
    fuzz_check(false, std::string("the ") + form + " of an accepted machine reads back: " + error.what());
  }
}

}  // namespace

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
  // Must hold before (*rows)[0] is used below.
  fuzz_check(!rows->empty(), "an accepted recording has a processor");
  fuzz_check(rows->size() <= 65536, "at most 65,536 processors");
  fuzz_check(rows->size() <= text.size() && total <= text.size(), "rows and processors are bounded by the text");

  // Every form holds every machine a reader yields, unchanged, and reads it back: each reader is held
  // against the others' readers and against its own form as written here.
  bool empty_processor = false;
  // An hwloc file has no heading, so a processor without rows would become an empty text and could
  // not be read back.
  for (const auto& processor : *rows) empty_processor = empty_processor || processor.empty();
  if (!empty_processor) {
    // This one also passes through the recognition of the form; the next two go straight to their
    // readers.
    reads_back(RecordedMachine::parse, to_cpuid_r(*rows), *rows, "cpuid -r form");
    reads_back(front_end(recording::text_dump_reader), to_text_dump(*rows), *rows, "text dump");
    reads_back(front_end(recording::hwloc_reader), to_hwloc_pu((*rows)[0]), MachineRows{(*rows)[0]}, "hwloc-gather file");
  }
  return rows;
}
