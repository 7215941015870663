// A machine played back from a recorded dump. Four forms are read, recognised from their content:
//
//   the raw format of `cpuid -r`:
//     CPU 0:
//        0x00000000 0x00: eax=0x0000000d ebx=0x756e6547 ecx=0x6c65746e edx=0x49656e69
//   the text dumps of CPU-information tools (blocks such as "------[ Logical CPU #0 ]------"):
//     CPUID 0000000D: 00000007-00000340-000003C0-40000000 [SL 00]
//   libcpuid's raw form:
//     basic_cpuid[0]=0000000d 756e6547 6c65746e 49656e69
//   an hwloc-gather-cpuid folder (one file pu0, pu1, ... per processor):
//     1 0 0 0 0 => d 756e6547 6c65746e 49656e69
//   the registers of `x86info -r`:
//     eax in: 0x00000000, eax = 0000000d ebx = 756e6547 ecx = 6c65746e edx = 49656e69
//   the CPUID dumps of VirtualBox's and VMware's logs, each of two machines (the guest and its host):
//     00:00:01.204118 Gst: 00000000/0000  0000000a 756e6547 6c65746e 49656e69
//     Nov  2 09:14:04.214: vmx| guestCPUID level 00000000, 0: 0x0000000d 0x756e6547 0x6c65746e 0x49656e69
// Every text form is read as it is pasted too: behind quote marks ("> ") or an indent, with a row
// wrapped onto the lines below it.
// and Leafscope's own JSON (--json), whose "leaves" hold every row its run asked:
//     {"leaf": "0x00000000", "subleaf": "0x00000000", "eax": "0x0000000d", ...}
//
// A leaf or sub-leaf absent from the recording answers zeros, as processors answer past the end of
// an enumeration. The processors of a `cpuid -r` recording keep the numbers of their "CPU n:"
// headings, which are the system's (a processor the tool did not reach is a gap); those of the
// other forms are numbered in the order they come.
// A processor that a JSON names unreachable is there, but cannot be moved to.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/machine.h"

namespace recording {
struct Recording;
}

// A recording that cannot be read; what() names the file and the line.
struct RecordingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A side asked of a recording that is no log of two machines: a fault of the command, not the file.
struct SideError : RecordingError {
  using RecordingError::RecordingError;
};

// The two machines of a hypervisor's log: what the guest was shown, and the host beneath it.
enum class Side { guest, host };

// One recorded CPUID answer.
struct RecordedRow {
  uint32_t leaf, sub;
  REG32 regs;
  friend bool operator==(const RecordedRow&, const RecordedRow&) = default;
};

// What one processor answered, sorted by leaf and sub-leaf, each (leaf, sub-leaf) once.
using RecordedRows = std::vector<RecordedRow>;

// Bounds on what a recording may hold; nothing real comes near them.
constexpr std::size_t kRecordingByteLimit = 256u << 20;  // 256 MiB of text
constexpr std::size_t kRecordingProcessorLimit = 65536;

class RecordedMachine : public Machine {
 public:
  using Rows = std::map<std::pair<uint32_t, uint32_t>, REG32>;  // (leaf, sub-leaf) -> registers

  explicit RecordedMachine(std::vector<RecordedRows> processors) : processors_(std::move(processors)) {}
  // Processor i is numbered numbers[i]; by order when any is missing (-1) or the sizes differ.
  RecordedMachine(std::vector<RecordedRows> processors, const std::vector<long>& numbers);
  explicit RecordedMachine(const std::vector<Rows>& processors);  // small tables written by tests

  // Parses a recording held in memory, in any of the forms above (an hwloc-gather file alone gives its
  // one processor); throws RecordingError naming `source` and the line.
  static RecordedMachine parse(const std::string& text, const std::string& source);
  // The same, of the side asked as load() has it.
  static RecordedMachine parse_side(const std::string& text, const std::string& source, std::optional<Side> side);
  // Reads a recording file, or an hwloc-gather-cpuid folder given as the folder or as one of its pu
  // files (any other file of that form is one processor's answers). Of a log of two machines, the guest,
  // or the side asked; a side asked of any other recording is refused with a SideError.
  static RecordedMachine load(const std::string& path, std::optional<Side> side = std::nullopt);
  // A log of two machines as its guest and its host (each refused where the log shows none); nothing
  // for any other recording.
  static std::optional<std::pair<RecordedMachine, RecordedMachine>> load_sides(const std::string& path);
  // Reads Leafscope's own JSON (see recording_reader.h).
  static RecordedMachine json(std::string_view text, const std::string& source);

  unsigned processor_count() const override { return static_cast<unsigned>(processors_.size()); }
  bool present(unsigned processor) const override {
    return processor < processors_.size() && (present_.empty() || present_[processor]);
  }
  bool run_on(unsigned processor) override;
  REG32 cpuid(uint32_t leaf, uint32_t sub) override;
  // What the recording holds of XCR0: a JSON's "os"; none for the other forms.
  std::optional<uint64_t> xcr0() const override { return xcr0_; }
  void set_xcr0(std::optional<uint64_t> xcr0) { xcr0_ = xcr0; }
  std::optional<uint64_t> os_xstate() const override { return os_xstate_; }  // a JSON's, as xcr0
  // What the recording holds of each processor's microcode revision: a JSON's "microcode" of the
  // processor's package; none for the other forms.
  std::optional<uint32_t> microcode(unsigned processor) const override {
    const auto found = microcode_.find(processor);
    return found != microcode_.end() ? std::optional<uint32_t>(found->second) : std::nullopt;
  }
  void set_microcode(std::map<uint32_t, uint32_t> revisions) { microcode_ = std::move(revisions); }

  const RecordedRows& rows(unsigned processor) const { return processors_.at(processor); }  // empty in a gap
  // What `processor` answers for (leaf, sub), without moving there.
  REG32 answer(unsigned processor, uint32_t leaf, uint32_t sub) const;
  // Records (or replaces) one answer; tests edit recordings in place.
  void set(unsigned processor, uint32_t leaf, uint32_t sub, REG32 regs);

 private:
  // The machine of a folder, a JSON or an hwloc file; else nothing, and `read` holds the text form's.
  static std::optional<RecordedMachine> read_path(const std::string& path, recording::Recording& read);
  // One side of a log of two machines; refused where the log shows none of it.
  static RecordedMachine side_of(recording::Recording& read, Side side, const std::string& source);

  std::vector<RecordedRows> processors_;  // by processor number
  std::vector<bool> present_;             // by processor number; empty when there are no gaps
  std::optional<uint64_t> xcr0_, os_xstate_;
  std::map<uint32_t, uint32_t> microcode_;  // by processor number
  std::vector<unsigned> unreachable_;     // sorted: present, but run_on fails (a JSON's "unreachable")
  unsigned current_ = 0;
};

// The processors in the raw form of `cpuid -r` ("CPU n:" and one line a row), which parse reads back
// as they are.
std::string cpuid_r_text(const std::vector<RecordedRows>& processors);
