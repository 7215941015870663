// The comparison and the baseline runs. A baseline reads its inputs on a pool of threads, each taking
// the next input from one shared walk over the arguments and folders, folding it into a fold of its
// own and dropping it, so that memory holds one recording a thread whatever the number of inputs.
#include "app/fleet_run.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
  if (sys.packages().empty()) throw std::invalid_argument("読み取れたプロセッサがありません: " + name);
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

constexpr const char* kThisMachine = "このマシン";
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
// the recordings of a folder (and of the folders in it) as the walk finds them, so that no list of a
// folder's names is held. Used under the run's lock.
class InputWalk {
 public:
  struct Input {
    uint64_t argument;  // the argument it came from: with the path, the order of the inputs
    std::string path;
    bool found = false;  // found in a folder rather than named
  };
  explicit InputWalk(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  // The next input, or none at the end; `failure` set (and no input) where a folder cannot be read.
  std::optional<Input> next(std::string& failure) {
    std::error_code error;
    for (;;) {
      while (walking_ && walk_ != fs::recursive_directory_iterator()) {
        const fs::path path = walk_->path();
        const bool folder = walk_->is_directory(error);
        const bool gather = folder && is_gather_folder(path);
        if (gather) walk_.disable_recursion_pending();
        walk_.increment(error);
        if (error) {
          walking_ = false;
          failure = strf("フォルダーを最後まで読み取れません: %s", path_text(path).c_str());
          return std::nullopt;
        }
        if (!folder || gather) return Input{argument_ - 1, generic_text(path), true};
      }
      walking_ = false;
      if (argument_ >= arguments_.size()) return std::nullopt;
      const std::string& argument = arguments_[argument_++];
      const fs::path path = text_path(argument);
      if (!fs::is_directory(path, error) || is_gather_folder(path)) return Input{argument_ - 1, argument};
      walk_ = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, error);
      if (error) {
        failure = strf("フォルダーを読み取れません: %s", argument.c_str());
        return std::nullopt;
      }
      walking_ = true;
    }
  }
  bool ended() const { return !walking_ && argument_ >= arguments_.size(); }

 private:
  const std::vector<std::string>& arguments_;
  uint64_t argument_ = 0;
  bool walking_ = false;
  fs::recursive_directory_iterator walk_;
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
    host.progress(strf("記録を読み取り中: %llu 件 (使用 %llu、除外 %llu)", static_cast<unsigned long long>(done),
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

std::unique_ptr<Machine> loaded(const std::string& path) {
  return std::make_unique<RecordedMachine>(RecordedMachine::load(path));
}

}  // namespace

int run_compare(const Host& host, const Options& options, const fs::path& work_dir) {
  // With one recording, it is A and this machine is B: what a move from the recorded machine to this
  // one needs.
  const bool against_this = options.compare.size() == 1;
  const std::string name_a = options.compare[0];
  const std::string name_b = against_this ? kThisMachine : options.compare[1];
  CPU_SYS a, b;
  try {
    const std::unique_ptr<Machine> ma = loaded(name_a);
    const std::unique_ptr<Machine> mb = against_this ? host.live_machine() : loaded(name_b);
    capture_system(a, *ma);
    capture_system(b, *mb);
  } catch (const RecordingError& error) {
    host.report_failure(error.what());
    return 2;
  }
  for (const auto& [sys, name] : {std::pair<const CPU_SYS&, const std::string&>{a, name_a}, {b, name_b}})
    if (sys.packages().empty()) {
      host.report_failure(strf("読み取れたプロセッサがありません: %s", name.c_str()));
      return 2;
    }
  const MACHINE_COMPARISON comparison = compare_machines(a, b);
  const int status = comparison.same() ? 0 : 1;
  if (options.json == "-") {
    if (host.write_stdout && host.write_stdout(compare_json(comparison, name_a, name_b))) return status;
    host.report_failure("標準出力に JSON を書き込めません");
    return 2;
  }
  if (!print_out(host, compare_text(comparison, name_a, name_b, options.brief))) return 2;
  if (options.json.empty()) return status;
  OutputFiles here(work_dir, Encoding::utf8);
  if (here.write_utf8(options.json, compare_json(comparison, name_a, name_b))) return status;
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
    host.report_failure(strf("--baseline の OUT はファイル名の元を指定してください (フォルダーや - は指定できません): %s",
                             options.baseline.c_str()));
    return 2;
  }
  FleetRead read{host, {}, InputWalk(options.inputs)};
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
    host.report_failure(strf("使える記録がないため、基準を作れません (%llu 件を除きました)", count(read.left_out)));
    return 2;
  }

  RecordedRows recorded;
  for (const LEAF_ROW& row : rows) recorded.push_back({row.leaf, row.sub, row.r});
  const std::string raw_name = options.baseline + ".raw";
  const std::string raw = cpuid_r_text({recorded});
  OutputFiles here(work_dir, Encoding::utf8);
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
  std::string said = strf("%llu 件の記録から基準を作りました", count(read.used));
  if (read.left_out > 0) said += strf(" (読み取れない %llu 件を除きました)", count(read.left_out));
  said += "\n";
  said += strf("基準のファミリー/モデル/ステッピングは、機能が基準に最も近い %s のものです\n", closest.c_str());
  if (!forms.left_out.empty()) {
    said += "ゲストに与えられないため、ハイパーバイザーの形式から外した機能:";
    for (const std::string& name : forms.left_out) said += " " + name;
    said += "\n";
  }
  if (read.duplicates > 0) said += strf("同じ記録が重なった %llu 件は一度だけ数えました\n", count(read.duplicates));
  if (read.skipped > 0) said += strf("フォルダーの中の記録ではないファイル %llu 件を読み飛ばしました\n", count(read.skipped));
  for (const BaselineFold::Unrecorded& u : unrecorded)
    said += strf("XSAVE の状態コンポーネント %u は %s に 0Dh の行が記録されていません%s\n", u.component, u.input.c_str(),
                 u.left_out ? " (どの記録にもないため、基準から外しました)" : "");
  if (!print_out(host, said)) return 2;
  return read.left_out > 0 ? 1 : 0;
}
