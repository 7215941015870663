// The Linux host's front end: the summary list as an aligned table and the topology as text boxes.
#pragma once

#include <string>
#include <string_view>

#include "capture/cpu_sys.h"

std::string console_view(const CPU_SYS& sys);  // core text, ready for a UTF-8 terminal

// Terminal columns that UTF-8 text takes: two for East Asian wide and fullwidth characters, one for
// the rest.
int terminal_columns(std::string_view text);
