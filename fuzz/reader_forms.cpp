// Any text through the table of forms as a pasted recording is read: the recognition of its form, the
// quote marks dropped and the rows wrapped onto the lines below joined again, then the form's reader,
// with the properties every reader keeps; a log of two machines keeps them on its host's side too.
#include "fuzz/fuzz_check.h"
#include "fuzz/reader_properties.h"

namespace {

RecordedMachine host_side(const std::string& text, const std::string& source) {
  return RecordedMachine::parse_side(text, source, Side::host);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = input_text(data, size);
  check_reader(text, RecordedMachine::parse);
  bool two_machines = true;
  try {
    host_side(text, kFuzzSource);
  } catch (const SideError&) {
    two_machines = false;  // a recording of one machine has no side to ask
  } catch (const RecordingError&) {
  }
  if (two_machines) check_reader(text, host_side);
  return 0;
}
