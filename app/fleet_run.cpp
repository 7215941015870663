// The comparison and the baseline runs. A baseline reads its inputs on a pool of threads, each taking
// the next input from one shared walk over the arguments and folders, folding it into a fold of its
// own and dropping it, so that memory holds one recording a thread whatever the number of inputs.
#include "app/fleet_run.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_set>

#include "base/catalogue.h"
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/output_guard.h"
#include "base/text_file.h"
#include "app/make_tag.h"
#include "base/path_text.h"
#include "base/text_format.h"
#include "capture/recorded_rows.h"
#include "recording/recording_reader.h"
#include "recording/recorded_machine.h"
#include "report/baseline.h"
#include "report/guest_forms.h"
#include "report/machine_compare.h"

namespace fs = std::filesystem;

void capture_recording(CPU_SYS& sys, RecordedMachine& recording, const std::string& name) {
  capture_system(sys, recording);
  if (sys.packages().empty()) throw std::invalid_argument(trf(Text::no_processor_in, name.c_str()));
}

void fold_recording(BaselineFold& fold, uint64_t number, const std::string& name, RecordedMachine& recording) {
  // Read as a replay reads it, whatever the form: a JSON's processors answer their package's rows, and
  // a gap in the processor numbers holds no processor.
  CPU_SYS sys;
  capture_recording(sys, recording, name);
  fold.begin_input(number, name);
  fold.add_system(sys);
}

uint64_t recorded_digest(const CPU_SYS& sys) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a's, a word at a time
  const auto mix = [&](uint32_t word) { hash = (hash ^ word) * 1099511628211ull; };
  const auto rows = [&](const std::vector<LEAF_ROW>& list) {
    mix(static_cast<uint32_t>(list.size()));
    for (const LEAF_ROW& row : list) {
      mix(row.leaf), mix(row.sub), mix(row.r.eax), mix(row.r.ebx), mix(row.r.ecx), mix(row.r.edx);
    }
  };
  for (const std::vector<LEAF_ROW>& processor : sys.scanrows) rows(processor);
  for (const auto& pkg : sys.packages()) {
    rows(recorded_rows(*pkg));
    for (const CPU_PKG* kind : pkg->kinds) rows(recorded_rows(*kind));
  }
  return hash;
}

namespace {

constexpr unsigned kMostThreads = 64;  // past this, the disk, not the folding, sets the pace
constexpr auto kProgressEvery = std::chrono::milliseconds(100);

// Whether a folder is one recording, an hwloc-gather-cpuid folder (pu files, or a "cpuid" folder of
// them), rather than a folder of recordings.
bool is_gather_folder(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(folder / "pu0", error) || fs::is_regular_file(folder / "cpuid" / "pu0", error);
}

// A path found in a folder, with "/" between its parts on every system: inputs sort by it, so that
// every build takes the same first input.
std::string generic_text(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// The inputs of a baseline, one at a time to whichever thread asks next: the arguments in order, and
// the recordings of a folder (and of the folders in it, links to folders followed) as the walk finds
// them, so that no list of a folder's names is held. A folder that cannot be read, or a link that
// leads back into a folder the walk is in, is a failure of its own; the walk goes on past it. A folder
// reached a second time by another link is not read again. Used under the run's lock.
class InputWalk {
 public:
  struct Input {
    uint64_t argument;  // the argument it came from: with the path, the order of the inputs
    std::string path;
    bool found = false;  // found in a folder rather than named
  };
  InputWalk(const std::vector<std::string>& arguments, const Files& files) : arguments_(arguments), files_(files) {}

  // The next input, or none at the end; `failure` set (and no input) for what the walk cannot read.
  std::optional<Input> next(std::string& failure) {
    std::error_code error;
    for (;;) {
      while (!open_.empty()) {
        Folder& folder = open_.back();
        if (folder.walk == fs::directory_iterator()) {
          open_.pop_back();
          continue;
        }
        const fs::path path = folder.walk->path();
        folder.walk.increment(error);
        if (error) {
          failure = trf(Text::folder_unfinished, generic_text(folder.path).c_str(), files_.error_words(error).c_str());
          open_.pop_back();
          return std::nullopt;
        }
        // A link is taken for what it names: a folder is walked, anything else is an input.
        if (!fs::is_directory(path, error) || is_gather_folder(path)) return Input{argument_ - 1, generic_text(path), true};
        if (!enter(path, failure)) return std::nullopt;
      }
      if (argument_ >= arguments_.size()) return std::nullopt;
      const std::string& argument = arguments_[argument_++];
      const fs::path path = text_path(argument);
      if (!fs::is_directory(path, error) || is_gather_folder(path)) return Input{argument_ - 1, argument};
      if (!enter(path, failure)) return std::nullopt;
    }
  }
  bool ended() const { return open_.empty() && argument_ >= arguments_.size(); }

 private:
  struct Folder {
    fs::path path;
    std::optional<FileIdentity> identity;
    fs::directory_iterator walk;
  };

  // Opens `path` for the walk; false with `failure` set when it cannot be read or closes a loop.
  bool enter(const fs::path& path, std::string& failure) {
    const std::optional<FileIdentity> identity = files_.identity(path);
    if (identity) {
      for (const Folder& outer : open_)
        if (outer.identity == identity) {
          failure = trf(Text::folder_loop, generic_text(path).c_str(), generic_text(outer.path).c_str());
          return false;
        }
      if (!walked_.insert(*identity).second) return true;
    }
    std::error_code error;
    fs::directory_iterator walk(path, error);
    if (error) {
      failure = trf(Text::folder_unreadable, generic_text(path).c_str(), files_.error_words(error).c_str());
      return false;
    }
    open_.push_back({path, identity, std::move(walk)});
    return true;
  }

  const std::vector<std::string>& arguments_;
  const Files& files_;
  uint64_t argument_ = 0;
  std::vector<Folder> open_;        // the folders being walked, outermost first
  std::set<FileIdentity> walked_;   // every folder entered
};

// What the threads of a baseline share.
struct FleetRead {
  const Host& host;
  std::mutex lock;
  InputWalk walk;
  uint64_t done = 0, used = 0, left_out = 0;
  uint64_t skipped = 0;     // files in folders that are no recording at all
  uint64_t duplicates = 0;  // inputs whose recorded rows an input already folded holds
  std::unordered_set<uint64_t> digests;
  std::string refusal;  // set once no baseline can be made: the threads stop
  std::chrono::steady_clock::time_point shown{};

  // Under the lock: a failure on a line of its own, the progress line cleared before it.
  void report(const std::string& failure) {
    if (host.progress && shown != std::chrono::steady_clock::time_point{}) host.progress("");
    host.report_failure(failure);
  }

  // Under the lock: the progress line, at most every kProgressEvery.
  void show_progress(bool now) {
    if (!host.progress) return;
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - shown < kProgressEvery) return;
    shown = time;
    host.progress(trf(Text::fleet_progress, static_cast<unsigned long long>(done),
                       static_cast<unsigned long long>(used), static_cast<unsigned long long>(left_out)));
  }
};

// Whether a file that could not be read is a recording at all: a JSON of this program's, or a text
// whose head holds a line of one of the dump forms. A folder beside the recordings may hold anything.
bool recognised_recording(const std::string& path) {
  std::error_code error;
  if (fs::is_directory(text_path(path), error)) return true;  // a gather folder
  std::ifstream file(text_path(path), std::ios::binary);
  if (!file) return true;  // unreadable: named as the recording it may be
  char head[1 << 16];
  const std::string_view text(head, static_cast<std::size_t>(file.read(head, sizeof head).gcount()));
  if (recording::is_json_text(text)) return text.find("\"leafscope/1\"") != std::string_view::npos;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (!recording::is_blank(line) && recording::recognise(line) != recording::Form::none) return true;
    at = end + 1;
  }
  return false;
}

void fold_inputs(FleetRead& read, BaselineFold& fold) {
  for (;;) {
    std::optional<InputWalk::Input> input;
    {
      const std::lock_guard<std::mutex> hold(read.lock);
      while (read.refusal.empty() && !input && !read.walk.ended()) {
        std::string failure;
        input = read.walk.next(failure);
        if (!failure.empty()) {
          read.report(failure);
          ++read.left_out;
        }
      }
      if (!input) return;
    }
    std::string failure;
    bool skip = false, duplicate = false;
    try {
      RecordedMachine machine = RecordedMachine::load(input->path);
      CPU_SYS sys;
      capture_recording(sys, machine, input->path);
      const uint64_t digest = recorded_digest(sys);
      {
        const std::lock_guard<std::mutex> hold(read.lock);
        duplicate = !read.digests.insert(digest).second;
      }
      if (!duplicate) {
        fold.begin_input(input->argument, input->path);
        fold.add_system(sys);
      }
    } catch (const RecordingError& error) {
      failure = error.what();
      skip = input->found && !recognised_recording(input->path);
    } catch (const std::invalid_argument& error) {  // a recording of no processor the capture could read
      failure = error.what();
    } catch (const std::exception& error) {  // a refusal of the fold, or memory running out
      const std::lock_guard<std::mutex> hold(read.lock);
      if (read.refusal.empty())
        read.refusal = dynamic_cast<const BaselineError*>(&error) ? error.what() : exception_message(error);
      return;
    }
    const std::lock_guard<std::mutex> hold(read.lock);
    ++read.done;
    if (skip) {
      ++read.skipped;
    } else if (duplicate) {
      ++read.duplicates;
    } else if (failure.empty()) {
      ++read.used;
    } else {
      ++read.left_out;
      read.report(failure);
    }
    read.show_progress(false);
  }
}

// Whether the run is refused because an output would land on an input (said through the host).
bool refused_on_input(const Host& host, const std::vector<fs::path>& outputs, const std::vector<std::string>& inputs,
                      bool baseline) {
  const std::string refusal = output_on_input(*host.files, outputs, inputs, baseline);
  if (!refusal.empty()) host.report_failure(refusal);
  return !refusal.empty();
}

std::unique_ptr<Machine> loaded(const std::string& path) {
  return std::make_unique<RecordedMachine>(RecordedMachine::load(path));
}

// A hypervisor's log given alone holds both machines compared: what its guest was shown (A) and its
// host (B), not this machine and the log. False, and nothing loaded, for any other arguments.
// What a side of a comparison is called: in the language of the person reading, and in the JSON,
// which is the same in every language and, but for the brand, ASCII.
struct SideName {
  std::string shown, json;
};

bool guest_and_host(const std::vector<std::string>& compare, std::unique_ptr<Machine>& guest,
                    std::unique_ptr<Machine>& host, SideName& name_guest, SideName& name_host) {
  if (compare.size() != 1) return false;
  auto sides = RecordedMachine::load_sides(compare[0]);
  if (!sides) return false;
  guest = std::make_unique<RecordedMachine>(std::move(sides->first));
  host = std::make_unique<RecordedMachine>(std::move(sides->second));
  name_guest = {trf(Text::guest_of, compare[0].c_str()), trf_in(Lang::en, Text::guest_of, compare[0].c_str())};
  name_host = {trf(Text::host_of, compare[0].c_str()), trf_in(Lang::en, Text::host_of, compare[0].c_str())};
  return true;
}

}  // namespace

int run_compare(const Host& host, const Options& options, const fs::path& work_dir) {
  if (!options.json.empty() && options.json != "-" &&
      refused_on_input(host, {OutputFiles(work_dir, Encoding::utf8, *host.files).path_of(options.json)}, options.compare, false))
    return 2;
  // With one recording, it is A and this machine is B: what a move from the recorded machine to this
  // one needs; a hypervisor's log alone is its guest (A) and its host (B).
  const bool against_this = options.compare.size() == 1;
  SideName name_a{options.compare[0], options.compare[0]};
  SideName name_b = against_this ? SideName{tr(Text::this_machine), tr_in(Text::this_machine, Lang::en)}
                                 : SideName{options.compare[1], options.compare[1]};
  CPU_SYS a, b;
  try {
    std::unique_ptr<Machine> ma, mb;
    if (!guest_and_host(options.compare, ma, mb, name_a, name_b)) {
      ma = loaded(options.compare[0]);
      mb = against_this ? host.live_machine() : loaded(options.compare[1]);
    }
    capture_system(a, *ma);
    capture_system(b, *mb);
  } catch (const RecordingError& error) {
    host.report_failure(error.what());
    return 2;
  }
  for (const auto& [sys, name] : {std::pair<const CPU_SYS&, const SideName&>{a, name_a}, {b, name_b}})
    if (sys.packages().empty()) {
      host.report_failure(trf(Text::no_processor_in, name.shown.c_str()));
      return 2;
    }
  const MACHINE_COMPARISON comparison = compare_machines(a, b);
  const int status = comparison.same() ? 0 : 1;
  if (options.json == "-") {
    if (host.write_stdout && host.write_stdout(compare_json(comparison, name_a.json, name_b.json))) return status;
    host.report_failure(tr(Text::stdout_json_failure));
    return 2;
  }
  if (!print_out(host, compare_text(comparison, name_a.shown, name_b.shown, options.brief))) return 2;
  if (options.json.empty()) return status;
  OutputFiles here(work_dir, Encoding::utf8, *host.files);
  if (here.write_utf8(options.json, compare_json(comparison, name_a.json, name_b.json))) return status;
  for (const std::string& failure : here.failures()) host.report_failure(failure);
  return 2;
}

namespace {

// The stem of a baseline's files under cpuid/, from OUT's file name; empty where OUT names no file
// ("-", ".", a folder with its trailing separator), which is refused before anything is read.
std::string baseline_tag(const std::string& out) {
  const fs::path name = text_path(out).filename();
  if (out == "-" || name.empty() || name == "." || name == "..") return {};
  return make_tag(path_text(name));
}

}  // namespace

int run_baseline(const Host& host, const Options& options, const fs::path& work_dir) {
  const std::string tag = baseline_tag(options.baseline);
  if (tag.empty()) {
    host.report_failure(trf(Text::baseline_out_stem, options.baseline.c_str()));
    return 2;
  }
  // Its files: OUT.raw, OUT.json, the hypervisors' forms and those under cpuid/ (whose names the
  // result decides).
  const OutputFiles out(work_dir, Encoding::utf8, *host.files);
  std::vector<fs::path> outputs = {work_dir / "cpuid" / ""};
  for (const char* suffix : {".raw", ".json", ".qemu", ".libvirt.xml", ".xl"})
    outputs.push_back(out.path_of(options.baseline + suffix));
  if (refused_on_input(host, outputs, options.inputs, true))
    return 2;
  FleetRead read{host, {}, InputWalk(options.inputs, *host.files)};
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
#if defined(__GLIBC__)
  // Each thread reads and captures a recording of its own; sharing the one heap the host keeps for
  // the capture's pool, they would queue behind its lock for every row they allocate.
  mallopt(M_ARENA_MAX, static_cast<int>(threads));
#endif
  std::vector<BaselineFold> folds(threads);
  {
    std::vector<std::jthread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back([&read, &folds, t] { fold_inputs(read, folds[t]); });
    fold_inputs(read, folds[0]);
  }
  if (host.progress) host.progress("");

  std::vector<LEAF_ROW> rows;
  std::vector<BaselineFold::Unrecorded> unrecorded;
  std::string closest;
  if (read.refusal.empty() && read.used > 0) {
    try {
      for (unsigned t = 1; t < threads; ++t) folds[0].merge(folds[t]);
      rows = folds[0].result();
      unrecorded = folds[0].unrecorded();
      closest = folds[0].closest_input();
    } catch (const BaselineError& error) {
      read.refusal = error.what();
    }
  }
  const auto count = [](uint64_t n) { return static_cast<unsigned long long>(n); };
  if (!read.refusal.empty()) {
    host.report_failure(read.refusal);
    return 2;
  }
  if (read.used == 0) {
    host.report_failure(trf(Text::no_baseline, count(read.left_out)));
    return 2;
  }

  RecordedRows recorded;
  for (const LEAF_ROW& row : rows) recorded.push_back({row.leaf, row.sub, row.r});
  const std::string raw_name = options.baseline + ".raw";
  const std::string raw = cpuid_r_text({recorded});
  OutputFiles here(work_dir, Encoding::utf8, *host.files);
  if (!here.write_utf8(raw_name, raw)) {
    for (const std::string& failure : here.failures()) host.report_failure(failure);
    return 2;
  }
  if (!print_out(host, raw_name + "\n")) return 2;
  // The hypervisors' forms of the same processor, beside it.
  const GUEST_FORMS forms = guest_forms(rows);
  for (const auto& [suffix, text] : {std::pair<const char*, std::string>{".qemu", forms.qemu + "\n"},
                                     {".libvirt.xml", forms.libvirt},
                                     {".xl", forms.xl + "\n"}}) {
    const std::string name = options.baseline + suffix;
    if (!here.write_utf8(name, text)) {
      for (const std::string& failure : here.failures()) host.report_failure(failure);
      return 2;
    }
    if (!print_out(host, name + "\n")) return 2;
  }
  // The files of the baseline are those of a replay of OUT.raw: the run reads the very text written.
  RecordedMachine machine = RecordedMachine::parse(raw, raw_name);
  Options run = options;
  run.json = options.baseline + ".json";
  run.file_tag = tag;
  run.no_ui = true;
  if (run_startup(host, machine, work_dir, run) != 0) return 2;
  std::string said = trf(Text::baseline_made, count(read.used));
  if (read.left_out > 0) said += trf(Text::baseline_left_out, count(read.left_out));
  said += "\n";
  said += trf(Text::baseline_closest, closest.c_str());
  if (!forms.left_out.empty()) {
    said += tr(Text::baseline_forms_left_out);
    for (const std::string& name : forms.left_out) said += " " + name;
    said += "\n";
  }
  if (read.duplicates > 0) said += trf(Text::baseline_duplicates, count(read.duplicates));
  if (read.skipped > 0) said += trf(Text::baseline_skipped, count(read.skipped));
  for (const BaselineFold::Unrecorded& u : unrecorded)
    said += trf(Text::baseline_unrecorded, u.component, u.input.c_str(),
                u.left_out ? tr(Text::baseline_unrecorded_left_out) : "");
  if (!print_out(host, said)) return 2;
  return read.left_out > 0 ? 1 : 0;
}
