// The whole program behind either host's entry point.
#pragma once

#include "app/command_line.h"
#include "app/startup.h"

// Acts on the parsed command line: builds the machine (live or recorded) and runs the start-up
// sequence in the current directory. Returns the exit status (2 for a bad command line).
int program_main(const Options& options, Host& host);
