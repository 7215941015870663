// Outputs kept off the run's inputs: a file written over a recording being read, or a baseline written
// into a folder of recordings, would change what the next run reads.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"

// The refusal of a run whose outputs (paths the writer would replace) land on one of its inputs (files
// or folders, as given on the command line), compared by identity so that links, ".." and other names
// of one file do not get past it; with `baseline`, also of an output inside an input folder (the next
// run would take it for a machine). "" when there is none.
std::string output_on_input(const Files& files, const std::vector<std::filesystem::path>& outputs,
                            const std::vector<std::string>& inputs, bool baseline);
