#include "recording/recorded_machine.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/catalogue.h"
#include "base/path_text.h"
#include "recording/recording_reader.h"

namespace fs = std::filesystem;

namespace {

bool before(const RecordedRow& row, std::pair<uint32_t, uint32_t> key) {
  return row.leaf != key.first ? row.leaf < key.first : row.sub < key.second;
}

}  // namespace

RecordedMachine::RecordedMachine(const std::vector<Rows>& processors) {
  processors_.reserve(processors.size());
  for (const Rows& rows : processors) {
    RecordedRows& out = processors_.emplace_back();
    out.reserve(rows.size());
    for (const auto& [key, regs] : rows) out.push_back({key.first, key.second, regs});
  }
}

RecordedMachine::RecordedMachine(std::vector<RecordedRows> processors, const std::vector<long>& numbers) {
  const bool numbered = numbers.size() == processors.size() &&
                        std::all_of(numbers.begin(), numbers.end(), [](long n) { return n >= 0; });
  if (!numbered) {
    processors_ = std::move(processors);
    return;
  }
  // Each heading's number is below kRecordingProcessorLimit and stated once, as the readers check.
  const long highest = *std::max_element(numbers.begin(), numbers.end());
  processors_.resize(static_cast<std::size_t>(highest) + 1);
  present_.assign(processors_.size(), false);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    processors_[static_cast<std::size_t>(numbers[i])] = std::move(processors[i]);
    present_[static_cast<std::size_t>(numbers[i])] = true;
  }
  if (std::all_of(present_.begin(), present_.end(), [](bool p) { return p; })) present_.clear();
}

RecordedMachine RecordedMachine::json(std::string_view text, const std::string& source) {
  recording::JsonMachine read = recording::read_json(text, source);
  RecordedMachine machine(std::move(read.processors), read.numbers);
  machine.unreachable_ = std::move(read.unreachable);
  machine.xcr0_ = read.xcr0;
  machine.os_xstate_ = read.os_xstate;
  machine.microcode_ = std::move(read.microcode);
  return machine;
}

RecordedMachine RecordedMachine::parse(const std::string& text, const std::string& source) {
  return parse_side(text, source, std::nullopt);
}

RecordedMachine RecordedMachine::parse_side(const std::string& text, const std::string& source, std::optional<Side> side) {
  if (recording::is_json_text(text)) {
    if (side) throw SideError(trf(Text::side_not_two_machines, source.c_str()));
    return json(text, source);
  }
  std::size_t budget = kRecordingByteLimit;
  recording::LineReader lines(std::string_view(text), source, budget);
  recording::Recording read = recording::read(lines, nullptr, false);
  if (read.two_machines) return side_of(read, side.value_or(Side::guest), source);
  if (side) throw SideError(trf(Text::side_not_two_machines, source.c_str()));
  return RecordedMachine(std::move(read.processors), read.numbers);
}

RecordedMachine RecordedMachine::side_of(recording::Recording& read, Side side, const std::string& source) {
  std::vector<RecordedRows>& processors = side == Side::guest ? read.processors : read.host;
  if (processors.empty())
    recording::fail(source, read.last_line,
                    tr(side == Side::guest ? Text::log_no_guest : Text::log_no_host));
  return RecordedMachine(std::move(processors), side == Side::guest ? read.numbers : read.host_numbers);
}

std::optional<RecordedMachine> RecordedMachine::read_path(const std::string& path, recording::Recording& read) {
  const fs::path file_path = text_path(path);
  if (path.empty()) throw RecordingError(tr(Text::reader_empty_name));
  std::error_code error;
  const bool folder = fs::is_directory(file_path, error);
  if (error) recording::cannot_open(path, error);
  if (folder) return RecordedMachine(recording::read_hwloc_folder(path));
  const std::unique_ptr<std::istream> opened = recording::open_recording(file_path, path);
  std::istream& file = *opened;
  if (char head[4096]; recording::is_json_text(std::string_view(head, file.read(head, sizeof head).gcount()))) {
    // Read whole, one byte past the limit so that a larger file is refused rather than cut.
    file.clear();
    // Room for the whole text at once: growing by doubling would hold the text twice for a moment.
    file.seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0));
    file.seekg(0);
    std::string text;
    text.reserve(std::min(size, kRecordingByteLimit) + 1);
    for (char chunk[1 << 16]; text.size() <= kRecordingByteLimit && file.read(chunk, sizeof chunk).gcount() > 0;)
      text.append(chunk, static_cast<std::size_t>(file.gcount()));
    return json(text, path);
  }
  file.clear();
  file.seekg(0);
  std::size_t budget = kRecordingByteLimit;
  recording::LineReader lines(file, path, budget);
  // One of a gather folder's pu files stands for the whole folder; any other file is read as itself.
  const recording::PuName name = recording::pu_name(path_text(file_path.filename()));
  recording::Form form = recording::Form::none;
  read = recording::read(lines, &form, name != recording::PuName::none);
  if (form == recording::Form::hwloc && name == recording::PuName::other)
    throw RecordingError(trf(Text::reader_cannot_read_file, path.c_str(), recording::not_a_pu_name().c_str()));
  if (form == recording::Form::hwloc && name == recording::PuName::canonical) {
    const fs::path parent = file_path.has_parent_path() ? file_path.parent_path() : fs::path(".");
    return RecordedMachine(recording::read_hwloc_folder(path_text(parent)));
  }
  return std::nullopt;
}

RecordedMachine RecordedMachine::load(const std::string& path, std::optional<Side> side) {
  recording::Recording read;
  std::optional<RecordedMachine> whole = read_path(path, read);
  if (whole || !read.two_machines) {
    if (side) throw SideError(trf(Text::side_not_two_machines, path.c_str()));
    if (whole) return std::move(*whole);
    return RecordedMachine(std::move(read.processors), read.numbers);
  }
  return side_of(read, side.value_or(Side::guest), path);
}

std::optional<std::pair<RecordedMachine, RecordedMachine>> RecordedMachine::load_sides(const std::string& path) {
  recording::Recording read;
  if (read_path(path, read) || !read.two_machines) return std::nullopt;
  RecordedMachine guest = side_of(read, Side::guest, path);
  return std::pair{std::move(guest), side_of(read, Side::host, path)};
}

bool RecordedMachine::run_on(unsigned processor) {
  // A processor the JSON's run could not reach is there, but cannot be moved to.
  if (!present(processor) || std::binary_search(unreachable_.begin(), unreachable_.end(), processor)) return false;
  current_ = processor;
  return true;
}

REG32 RecordedMachine::cpuid(uint32_t leaf, uint32_t sub) { return answer(current_, leaf, sub); }

REG32 RecordedMachine::answer(unsigned processor, uint32_t leaf, uint32_t sub) const {
  if (processor >= processors_.size()) return REG32{};
  const RecordedRows& rows = processors_[processor];
  const auto found = std::lower_bound(rows.begin(), rows.end(), std::pair{leaf, sub}, before);
  return found != rows.end() && found->leaf == leaf && found->sub == sub ? found->regs : REG32{};
}

void RecordedMachine::set(unsigned processor, uint32_t leaf, uint32_t sub, REG32 regs) {
  RecordedRows& rows = processors_.at(processor);
  const auto at = std::lower_bound(rows.begin(), rows.end(), std::pair{leaf, sub}, before);
  if (at != rows.end() && at->leaf == leaf && at->sub == sub)
    at->regs = regs;
  else
    rows.insert(at, RecordedRow{leaf, sub, regs});
}

std::string cpuid_r_text(const std::vector<RecordedRows>& processors) {
  std::string out;
  char line[128];
  for (std::size_t cpu = 0; cpu < processors.size(); ++cpu) {
    std::snprintf(line, sizeof line, "CPU %u:\n", static_cast<unsigned>(cpu));
    out += line;
    for (const RecordedRow& row : processors[cpu]) {
      std::snprintf(line, sizeof line, "   0x%08x 0x%02x: eax=0x%08x ebx=0x%08x ecx=0x%08x edx=0x%08x\n", row.leaf,
                    row.sub, row.regs.eax, row.regs.ebx, row.regs.ecx, row.regs.edx);
      out += line;
    }
  }
  return out;
}
