// The program's dialogs: the main dialog with the topology drawing and the summary list, from which
// the register dialog opens.
#pragma once

#include "capture/cpu_sys.h"

// Shows the main dialog modally, with no owner, and returns once it has been closed. `instance` is
// the module that holds the dialog templates (the program's own HINSTANCE).
void show_main_dialog(void* instance, const CPU_SYS& sys);
