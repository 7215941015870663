// The main dialog's summary list as plain data: columns, eleven row labels and every package's cells.
#pragma once

#include <string>
#include <vector>

#include "capture/cpu_sys.h"

struct ListColumn {
  std::string text;
  int width;  // pixels
  friend bool operator==(const ListColumn&, const ListColumn&) = default;
};

struct SummaryList {
  std::vector<ListColumn> columns;              // "名称", then "ソケット0", "ソケット1", ...
  std::vector<std::string> labels;              // the eleven row labels, column 0; a twelfth, "仮想マシン", under a hypervisor
  std::vector<std::vector<std::string>> cells;  // cells[p][row]: column p + 1, core text
};

SummaryList summary_list(const CPU_SYS& sys);
