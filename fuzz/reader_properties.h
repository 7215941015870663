// The properties every recording reader keeps, whatever its format: a refusal names the input and a
// line and gives a reason; an accepted input yields a bounded machine that the `cpuid -r` form carries
// unchanged. A new reader's target is its parse function handed to check_reader.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "recording/recorded_machine.h"
#include "recording/recording_reader.h"

using ReaderParse = std::function<RecordedMachine(const std::string& text, const std::string& source)>;

// One dump form's front end alone, fed every line of the text: a target reaches deep into one reader
// without the recognition of the form in the way.
ReaderParse front_end(std::unique_ptr<recording::FrontEnd> (*make)(const std::string& source));

// What the source is called in the targets' messages.
inline const std::string kFuzzSource = "fuzz-input";

// The rows of every processor, in processor order.
using MachineRows = std::vector<std::map<std::pair<uint32_t, uint32_t>, REG32>>;
MachineRows machine_rows(RecordedMachine& machine);

// The machine in the raw form that `cpuid -r` prints, in a CPU-information tool's text dump with every
// sub-leaf stated, and one processor as a file of an hwloc-gather folder (every row masked by EAX and
// ECX).
std::string to_cpuid_r(const MachineRows& rows);
std::string to_text_dump(const MachineRows& rows);
std::string to_hwloc_pu(const MachineRows::value_type& processor);

// Checks the reader's properties on `text`; the machine when the reader accepted it.
std::optional<MachineRows> check_reader(const std::string& text, const ReaderParse& parse);
