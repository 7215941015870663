// A machine played back from a recording in the raw format of `cpuid -r`:
//
//   CPU 0:
//      0x00000000 0x00: eax=0x0000000d ebx=0x756e6547 ecx=0x6c65746e edx=0x49656e69
//
// A leaf or sub-leaf absent from the recording answers zeros, as processors answer past the end of
// an enumeration.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "capture/machine.h"

// A recording that cannot be read; what() names the file and the line.
struct RecordingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class RecordedMachine : public Machine {
 public:
  using Rows = std::map<std::pair<uint32_t, uint32_t>, REG32>;  // (leaf, sub-leaf) -> registers

  explicit RecordedMachine(std::vector<Rows> processors) : processors_(std::move(processors)) {}
  // Parses a recording (lines ending in LF, CR LF or CR); throws RecordingError for an unknown line,
  // bad hexadecimal, a control byte, a processor number that is not decimal, past 65535 or repeated,
  // a row before any "CPU n:" block, or a file with no block at all. `source` names the text in messages.
  static RecordedMachine parse(const std::string& text, const std::string& source);
  static RecordedMachine load(const std::string& path);

  unsigned processor_count() const override { return static_cast<unsigned>(processors_.size()); }
  bool run_on(unsigned processor) override;
  REG32 cpuid(uint32_t leaf, uint32_t sub) override;

  std::vector<Rows>& processors() { return processors_; }  // tests edit recordings in place

 private:
  std::vector<Rows> processors_;
  unsigned current_ = 0;
};
