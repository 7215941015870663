// The command line that both hosts accept.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/text_encoding.h"

struct Options {
  std::string replay;  // capture from this recording instead of the processor underneath
  std::string side;    // --side: "guest" or "host", the machine of a hypervisor's log that --replay plays
  bool no_ui = false;  // write the files and exit without the dialog
  std::string json;    // also write the capture as JSON here ("-": standard output)
  std::optional<Encoding> encoding;  // the text files' encoding instead of the host's own
  // --compare A [B]: the two recordings compared (one: this machine against it).
  std::vector<std::string> compare;
  bool brief = false;  // --brief: the comparison's verdict and feature differences alone
  // --baseline OUT A B ...: the name stem of the baseline's files, and the recordings and folders it folds.
  std::string baseline;
  // Not an option: the stem the files under cpuid/ take instead of the processor's tag (a baseline's,
  // from OUT).
  std::string file_tag;
  std::vector<std::string> inputs;
  std::optional<Lang> lang;  // the language of everything said and written, instead of the environment's
  bool help = false;
  bool version = false;
  std::string error;   // set when the arguments are not understood
};

// `args` without the program name. A refusal is said in the language --lang names, else in the shown
// language (the environment's, which the host sets before parsing).
Options parse_command_line(const std::vector<std::string>& args);
extern const char* const kVersion;  // ends in "\n"
