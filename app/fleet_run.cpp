// The comparison and the baseline runs. A baseline reads its inputs on a pool of threads, each taking
// the next input from one shared walk over the arguments and folders, folding it into a fold of its
// own and dropping it, so that memory holds one recording a thread whatever the number of inputs.
#include "app/fleet_run.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "app/output_guard.h"
#include "base/text_file.h"
#include "base/text_format.h"
#include "recording/recorded_machine.h"
#include "report/baseline.h"
#include "report/machine_compare.h"

namespace fs = std::filesystem;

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
// the recordings of a folder (and of the folders in it, links to folders followed) as the walk finds
// them, so that no list of a folder's names is held. A folder that cannot be read, or a link that
// leads back into a folder the walk is in, is a failure of its own; the walk goes on past it. A folder
// reached a second time by another link is not read again. Used under the run's lock.
class InputWalk {
 public:
  struct Input {
    uint64_t argument;  // the argument it came from: with the path, the order of the inputs
    std::string path;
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
          failure = strf("フォルダーを最後まで読み取れません: %s (%s)", generic_text(folder.path).c_str(),
                         files_.error_words(error).c_str());
          open_.pop_back();
          return std::nullopt;
        }
        // A link is taken for what it names: a folder is walked, anything else is an input.
        if (!fs::is_directory(path, error) || is_gather_folder(path)) return Input{argument_ - 1, generic_text(path)};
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
          failure = strf("フォルダーのリンクが循環しています: %s (%s の中)", generic_text(path).c_str(),
                         generic_text(outer.path).c_str());
          return false;
        }
      if (!walked_.insert(*identity).second) return true;
    }
    std::error_code error;
    fs::directory_iterator walk(path, error);
    if (error) {
      failure = strf("フォルダーを読み取れません: %s (%s)", generic_text(path).c_str(), files_.error_words(error).c_str());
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

void fold_inputs(FleetRead& read, BaselineFold& fold) {
  std::vector<LEAF_ROW> rows;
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
    try {
      const RecordedMachine machine = RecordedMachine::load(input->path);
      fold.begin_input(input->argument, input->path);
      for (unsigned p = 0; p < machine.processor_count(); ++p) {
        rows.clear();
        for (const RecordedRow& row : machine.rows(p)) rows.push_back({row.leaf, row.sub, row.regs});
        fold.add_processor(rows);
      }
    } catch (const RecordingError& error) {
      failure = error.what();
    } catch (const std::exception& error) {  // a refusal of the fold, or memory running out
      const std::lock_guard<std::mutex> hold(read.lock);
      if (read.refusal.empty())
        read.refusal = dynamic_cast<const BaselineError*>(&error) ? error.what() : exception_message(error);
      return;
    }
    const std::lock_guard<std::mutex> hold(read.lock);
    ++read.done;
    if (failure.empty()) {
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
bool guest_and_host(const std::vector<std::string>& compare, std::unique_ptr<Machine>& guest,
                    std::unique_ptr<Machine>& host, std::string& name_guest, std::string& name_host) {
  if (compare.size() != 1) return false;
  auto sides = RecordedMachine::load_sides(compare[0]);
  if (!sides) return false;
  guest = std::make_unique<RecordedMachine>(std::move(sides->first));
  host = std::make_unique<RecordedMachine>(std::move(sides->second));
  name_guest = compare[0] + " のゲスト";
  name_host = compare[0] + " のホスト";
  return true;
}

}  // namespace

int run_compare(const Host& host, const Options& options, const fs::path& work_dir) {
  if (!options.json.empty() && options.json != "-" &&
      refused_on_input(host, {OutputFiles(work_dir, Encoding::utf8, *host.files).path_of(options.json)}, options.compare, false))
    return 2;
  const bool against_this = options.compare.size() == 1;
  std::string name_a = against_this ? kThisMachine : options.compare[0];
  std::string name_b = options.compare.back();
  CPU_SYS a, b;
  try {
    std::unique_ptr<Machine> ma, mb;
    if (!guest_and_host(options.compare, ma, mb, name_a, name_b)) {
      ma = against_this ? host.live_machine() : loaded(name_a);
      mb = loaded(name_b);
    }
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
  if (!print_out(host, compare_text(comparison, name_a, name_b))) return 2;
  if (options.json.empty()) return status;
  OutputFiles here(work_dir, Encoding::utf8, *host.files);
  if (here.write_utf8(options.json, compare_json(comparison, name_a, name_b))) return status;
  for (const std::string& failure : here.failures()) host.report_failure(failure);
  return 2;
}

int run_baseline(const Host& host, const Options& options, const fs::path& work_dir) {
  // Its files: OUT.raw, OUT.json and those under cpuid/ (whose names the result decides).
  const OutputFiles out(work_dir, Encoding::utf8, *host.files);
  if (refused_on_input(host, {out.path_of(options.baseline + ".raw"), out.path_of(options.baseline + ".json"), work_dir / "cpuid" / ""},
                       options.inputs, true))
    return 2;
  FleetRead read{host, {}, InputWalk(options.inputs, *host.files)};
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  std::vector<BaselineFold> folds(threads);
  {
    std::vector<std::jthread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back([&read, &folds, t] { fold_inputs(read, folds[t]); });
    fold_inputs(read, folds[0]);
  }
  if (host.progress) host.progress("");

  std::vector<LEAF_ROW> rows;
  if (read.refusal.empty() && read.used > 0) {
    try {
      for (unsigned t = 1; t < threads; ++t) folds[0].merge(folds[t]);
      rows = folds[0].result();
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
  OutputFiles here(work_dir, Encoding::utf8, *host.files);
  if (!here.write_utf8(raw_name, raw)) {
    for (const std::string& failure : here.failures()) host.report_failure(failure);
    return 2;
  }
  if (!print_out(host, raw_name + "\n")) return 2;
  // The files of the baseline are those of a replay of OUT.raw: the run reads the very text written.
  RecordedMachine machine = RecordedMachine::parse(raw, raw_name);
  Options run = options;
  run.json = options.baseline + ".json";
  run.no_ui = true;
  if (run_startup(host, machine, work_dir, run) != 0) return 2;
  std::string said = strf("%llu 件の記録から基準を作りました", count(read.used));
  if (read.left_out > 0) said += strf(" (読み取れない %llu 件を除きました)", count(read.left_out));
  if (!print_out(host, said + "\n")) return 2;
  return read.left_out > 0 ? 1 : 0;
}
