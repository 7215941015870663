#include "recording/recorded_machine.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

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

RecordedMachine RecordedMachine::parse(const std::string& text, const std::string& source) {
  std::size_t budget = kRecordingByteLimit;
  recording::LineReader lines(std::string_view(text), source, budget);
  return RecordedMachine(recording::read(lines, nullptr, false));
}

RecordedMachine RecordedMachine::load(const std::string& path) {
  const fs::path file_path = text_path(path);
  std::error_code error;
  if (path.empty()) throw RecordingError("記録を読み取れません: ファイル名が空です");
  if (fs::is_directory(file_path, error)) return RecordedMachine(recording::read_hwloc_folder(path));
  std::ifstream file(file_path, std::ios::binary);
  if (!file) throw RecordingError("記録を開けません: " + path);
  std::size_t budget = kRecordingByteLimit;
  recording::LineReader lines(file, path, budget);
  recording::Form form = recording::Form::none;
  std::vector<RecordedRows> processors = recording::read(lines, &form, true);
  if (form == recording::Form::hwloc) {
    // One file of a gather folder stands for the whole folder.
    const fs::path folder = file_path.has_parent_path() ? file_path.parent_path() : fs::path(".");
    return RecordedMachine(recording::read_hwloc_folder(path_text(folder)));
  }
  return RecordedMachine(std::move(processors));
}

bool RecordedMachine::run_on(unsigned processor) {
  if (processor >= processors_.size()) return false;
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
    std::snprintf(line, sizeof line, "CPU %zu:\n", cpu);
    out += line;
    for (const RecordedRow& row : processors[cpu]) {
      std::snprintf(line, sizeof line, "   0x%08x 0x%02x: eax=0x%08x ebx=0x%08x ecx=0x%08x edx=0x%08x\n", row.leaf,
                    row.sub, row.regs.eax, row.regs.ebx, row.regs.ecx, row.regs.edx);
      out += line;
    }
  }
  return out;
}
