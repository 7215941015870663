// The runs over more than one machine: the comparison of two, and the baseline of a fleet.
#pragma once

#include <filesystem>

#include "app/startup.h"
#include "report/baseline.h"

// --compare: the report of what differs on standard output (or the JSON, with --json). Returns 0 when
// the machines are the same, 1 when they differ, 2 when a recording cannot be read or the result
// cannot be written.
int run_compare(const Host& host, const Options& options, const std::filesystem::path& work_dir);

// --baseline: reads every input (a recording, or a folder of them, read by as many threads as the
// machine has processors), folds them into their baseline, writes OUT.raw and runs the start-up
// sequence on it, which writes OUT.json and the files under cpuid/. Returns 0 when every input was
// used, 1 when some could not be read (and were left out), 2 when no baseline could be made or written.
int run_baseline(const Host& host, const Options& options, const std::filesystem::path& work_dir);

class RecordedMachine;

// Folds a recording as input `number`, called `name`, as its replay captures it: each package's and
// each kind's rows, whatever the form it came in. Throws BaselineError from the fold, and
// std::invalid_argument when the capture holds no processor.
void fold_recording(BaselineFold& fold, uint64_t number, const std::string& name, RecordedMachine& recording);
// The capture a replay of `recording` makes; throws std::invalid_argument when it holds no processor.
void capture_recording(CPU_SYS& sys, RecordedMachine& recording, const std::string& name);
// A digest of everything a capture recorded: two inputs of one digest hold the same rows (one machine
// in two dump forms), and the baseline folds them once.
uint64_t recorded_digest(const CPU_SYS& sys);
