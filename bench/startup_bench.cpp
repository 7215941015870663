// The benchmark behind `cmake --build build/linux --target bench`:
//  1. the whole native run (live capture of every processor and every file) against `cpuid -r`, run
//     in pairs, each leafscope run right after a `cpuid -r`: the median of the per-pair time ratios
//     with their p25 and p75, and the peak memory of the live run; in three sittings, each beside its
//     goal: the machine as it is, every processor busy (`stress-ng --cpu N`) and the lower half busy
//     (`stress-ng --cpu N/2 --taskset 0-(N/2-1)`), stress-ng started and stopped here; beside it, a
//     program that does nothing (this one, statically linked, as `startup_bench --nothing`), timed in
//     the same rounds: what starting a process costs in that sitting, which no run can beat;
//  2. --replay of a recorded machine grown to 1,024 and 4,096 logical processors, run in pairs: the
//     median of the per-pair ratios of the cost per processor, which stays at 1 when the cost is
//     linear in processors, and the peak memory.
// Times are taken here around fork and wait, so no shell or stamp program sits in them.
//   startup_bench LEAFSCOPE [ROUNDS]    (ROUNDS pairs in each sitting)
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_run.h"

namespace {

using bench::Run;
using bench::run;

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

bool have_cpuid_tool() { return run({"cpuid", "-r"}).status == 0; }

// A package of n/2 cores with two threads each, every processor answering the same leaves but its
// own APIC ids.
void grow(const std::string& path, int n) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  for (int cpu = 0; cpu < n; ++cpu) {
    std::fprintf(f, "CPU %d:\n", cpu);
    std::fprintf(f, "   0x00000000 0x00: eax=0x0000000d ebx=0x756e6547 ecx=0x6c65746e edx=0x49656e69\n");
    std::fprintf(f, "   0x00000001 0x00: eax=0x000906ea ebx=0x%02x100800 ecx=0x7ffafbff edx=0xbfebfbff\n", cpu & 255);
    std::fprintf(f, "   0x00000002 0x00: eax=0x76036301 ebx=0x00f0b5ff ecx=0x00000000 edx=0x00c30000\n");
    std::fprintf(f, "   0x00000004 0x00: eax=0x1c004121 ebx=0x01c0003f ecx=0x0000003f edx=0x00000000\n");
    std::fprintf(f, "   0x00000004 0x01: eax=0x1c004122 ebx=0x01c0003f ecx=0x0000003f edx=0x00000000\n");
    std::fprintf(f, "   0x00000004 0x02: eax=0x1c004143 ebx=0x00c0003f ecx=0x000003ff edx=0x00000000\n");
    std::fprintf(f, "   0x00000004 0x03: eax=0x1c07c163 ebx=0x02c0003f ecx=0x00003fff edx=0x00000006\n");
    std::fprintf(f, "   0x00000007 0x00: eax=0x00000000 ebx=0x029c67af ecx=0x00000000 edx=0x00000000\n");
    std::fprintf(f, "   0x0000000b 0x00: eax=0x00000001 ebx=0x00000002 ecx=0x00000100 edx=0x%08x\n", cpu);
    std::fprintf(f, "   0x0000000b 0x01: eax=0x0000000a ebx=0x00000400 ecx=0x00000201 edx=0x%08x\n", cpu);
    std::fprintf(f, "   0x80000000 0x00: eax=0x80000008 ebx=0x00000000 ecx=0x00000000 edx=0x00000000\n");
    std::fprintf(f, "   0x80000002 0x00: eax=0x65746e49 ebx=0x2952286c ecx=0x6f655820 edx=0x2952286e\n");
    std::fprintf(f, "   0x80000003 0x00: eax=0x55504320 ebx=0x20402020 ecx=0x30302e33 edx=0x007a4847\n");
  }
  std::fclose(f);
}

// A sitting of the live run: the load the machine carries meanwhile, and the ratio aimed at.
struct Sitting {
  const char* name;
  std::vector<std::string> load;  // stress-ng's arguments; none: the machine as it is
  double goal;
};

// stress-ng running for as long as this lives.
class Load {
 public:
  bool start(const std::vector<std::string>& args) {
    std::vector<std::string> command = {"stress-ng", "--quiet", "--timeout", "600"};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Until its workers spin: stress-ng that is missing exits at once, one that runs does not.
    usleep(500'000);
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }
  ~Load() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--nothing") return 0;
  if (argc < 2) {
    std::fprintf(stderr, "usage: startup_bench LEAFSCOPE [ROUNDS]\n");
    return 2;
  }
  const std::filesystem::path built = std::filesystem::absolute(argv[1]);
  const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 201;
  char scratch[] = "/tmp/leafscope-bench-XXXXXX";
  if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0) return 1;
  // The program is run from a copy written whole, as an installed program is (and as the cpuid tool
  // is): the linker writes its output in small pieces, and here the same bytes then start about a
  // tenth slower, because of how the file's pages sit in the page cache.
  const std::string exe = (std::filesystem::path(scratch) / "leafscope").string();
  std::filesystem::copy_file(built, exe);
  const std::string nothing = (std::filesystem::path(scratch) / "nothing").string();
  std::filesystem::copy_file("/proc/self/exe", nothing);

  if (have_cpuid_tool()) {
    for (int i = 0; i < 5; ++i) run({exe, "--no-ui"}), run({"cpuid", "-r"});  // warm the caches
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    const long half = std::max(1L, n / 2);
    const Sitting sittings[] = {
        {"quiet", {}, 0.25},
        {"all busy", {"--cpu", std::to_string(n)}, 0.35},
        {"half busy", {"--cpu", std::to_string(half), "--taskset", "0-" + std::to_string(half - 1)}, 0.45},
    };
    for (const Sitting& sitting : sittings) {
      Load load;
      if (!sitting.load.empty() && !load.start(sitting.load)) {
        std::printf("live run, %s: skipped, stress-ng is not installed (Debian package stress-ng)\n", sitting.name);
        continue;
      }
      std::vector<double> ratios, ours, peer, peaks, floor;
      for (int i = 0; i < rounds; ++i) {
        const Run yardstick = run({"cpuid", "-r"});
        const Run live = run({exe, "--no-ui"});
        if (live.status != 0) {
          std::fprintf(stderr, "leafscope --no-ui exited with %d\n", live.status);
          return 1;
        }
        floor.push_back(run({nothing, "--nothing"}).ms / yardstick.ms);
        ratios.push_back(live.ms / yardstick.ms);
        ours.push_back(live.ms);
        peer.push_back(yardstick.ms);
        peaks.push_back(static_cast<double>(live.peak_kb));
      }
      std::printf("live run, %s, %ld processors, %d pairs: leafscope --no-ui %.2f ms, cpuid -r %.2f ms (medians)\n",
                  sitting.name, sysconf(_SC_NPROCESSORS_CONF), rounds, quantile(ours, 0.5), quantile(peer, 0.5));
      std::printf("  ratio to cpuid -r: median %.3f (goal %.2f or less), p25 %.3f, p75 %.3f; peak memory %.0f KiB (median, max %.0f)\n",
                  quantile(ratios, 0.5), sitting.goal, quantile(ratios, 0.25), quantile(ratios, 0.75), quantile(peaks, 0.5),
                  quantile(peaks, 1.0));
      std::printf("  a program that does nothing: ratio median %.3f, p25 %.3f, p75 %.3f\n", quantile(floor, 0.5),
                  quantile(floor, 0.25), quantile(floor, 0.75));
    }
  } else {
    std::printf("live run: skipped, the cpuid tool is not installed\n");
  }

  // The two sizes run in pairs, like the live run and its yardstick, so that the host's load, which
  // moves within seconds, weighs on both sides of each ratio alike.
  const int sizes[] = {1024, 4096};
  for (const int n : sizes) grow("grown-" + std::to_string(n) + ".raw", n);
  std::vector<double> times[2], peaks[2], growth;
  for (int i = 0; i < 21; ++i) {
    double per_cpu[2];
    for (int k = 0; k < 2; ++k) {
      const Run r = run({exe, "--no-ui", "--replay", "grown-" + std::to_string(sizes[k]) + ".raw"});
      if (r.status != 0) {
        std::fprintf(stderr, "leafscope --replay of %d processors exited with %d\n", sizes[k], r.status);
        return 1;
      }
      times[k].push_back(r.ms);
      peaks[k].push_back(static_cast<double>(r.peak_kb));
      per_cpu[k] = r.ms / sizes[k] * 1e3;
    }
    growth.push_back(per_cpu[1] / per_cpu[0]);
  }
  for (int k = 0; k < 2; ++k)
    std::printf("replay of %4d processors: %7.2f ms, %.2f us per processor, peak memory %.1f MB (medians of %zu)\n",
                sizes[k], quantile(times[k], 0.5), quantile(times[k], 0.5) / sizes[k] * 1e3,
                quantile(peaks[k], 0.5) / 1024, times[k].size());
  std::printf("  cost per processor at 4,096 to that at 1,024: median %.2f, p25 %.2f, p75 %.2f (%zu pairs)\n",
              quantile(growth, 0.5), quantile(growth, 0.25), quantile(growth, 0.75), growth.size());
  std::filesystem::remove_all(scratch);
  return 0;
}
