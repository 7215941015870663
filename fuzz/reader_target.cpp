// A reader's target: the front end that LEAFSCOPE_FRONT_END names, with the properties every reader
// keeps (fuzz/reader_properties.h).
#include "fuzz/fuzz_check.h"
#include "fuzz/reader_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_reader(input_text(data, size), front_end(recording::LEAFSCOPE_FRONT_END));
  return 0;
}
