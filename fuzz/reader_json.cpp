// The JSON reader, through the recognition of forms as --replay meets it: a refusal names the input
// and a line; an accepted JSON yields a bounded machine, and the JSON of that machine's capture is a
// fixed point: read back and captured again, it gives itself.
#include "capture/cpu_sys.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reader_properties.h"
#include "report/json_output.h"

namespace {

std::string capture_json(RecordedMachine& machine) {
  CPU_SYS sys;
  capture_system(sys, machine);
  return json_output(sys, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = input_text(data, size);
  std::optional<RecordedMachine> machine;
  try {
    machine.emplace(RecordedMachine::parse(text, kFuzzSource));
  } catch (const RecordingError& error) {
    fuzz_check(message_line(error.what(), kFuzzSource, split_lines(text).size()) >= 0,
               std::string("a refusal names the input, a line and a reason: ") + error.what());
    return 0;
  }
  const MachineRows rows = machine_rows(*machine);
  std::size_t total = 0, read = 0;
  for (const auto& processor : rows) {
    total += processor.size();
    read += processor.empty() ? 0 : 1;
  }
  fuzz_check(rows.size() <= 65536 && read >= 1, "from 1 to 65,536 processors");
  fuzz_check(total <= text.size(), "rows are bounded by the text");
  if (!recording::is_json_text(text)) return 0;  // another form's reader took it

  const std::string json = capture_json(*machine);
  try {
    RecordedMachine again = RecordedMachine::parse(json, "capture.json");
    fuzz_check(capture_json(again) == json, "the JSON of a capture replays to itself");
  } catch (const RecordingError& error) {
    fuzz_check(false, std::string("the JSON of a capture reads back: ") + error.what());
  }
  return 0;
}
