// The baseline of a fleet, as `cmake --build build/linux --target bench` runs it: a folder of 1,000
// and one of 10,000 recordings, grown from the Intel recordings in `cpuid -r` form under SEEDS by
// copies whose feature bits differ (each copy clears a bit of leaf 1 ECX and one of leaf 7 EBX on
// every processor), each given to `leafscope --baseline` in a temporary folder. It reports the
// recordings folded per second and the peak memory of each (medians of three runs), and fails when
// the peak at 10,000 is more than a quarter above the peak at 1,000: a run must hold one recording a
// thread, never the fleet.
//   baseline_bench LEAFSCOPE SEEDS [SMALL LARGE]   (the two counts, 1000 and 10000 without them)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_run.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLargestSeed = 200 * 1024;  // the many-socket servers would make the corpus gigabytes
constexpr int kRuns = 3;

using bench::Run;
using bench::run;

std::string slurp(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The Intel recordings in `cpuid -r` form under `folder`, small enough to copy thousands of times.
std::vector<std::string> seeds_under(const fs::path& folder) {
  std::vector<std::string> seeds;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".raw" || entry.file_size() > kLargestSeed) continue;
    std::string text = slurp(entry.path());
    if (text.rfind("CPU", 0) == 0 && text.find("0x00000000 0x00: eax=0x", 0) != std::string::npos &&
        text.find("ebx=0x756e6547 ecx=0x6c65746e edx=0x49656e69") != std::string::npos)
      seeds.push_back(std::move(text));
  }
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

// A copy of `seed` with bit `a` of leaf 1 ECX and bit `b` of leaf 7 EBX cleared on every processor.
std::string varied(const std::string& seed, unsigned a, unsigned b) {
  std::istringstream in(seed);
  std::string out, line;
  while (std::getline(in, line)) {
    unsigned leaf = 0, sub = 0, eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (std::sscanf(line.c_str(), " 0x%x 0x%x: eax=0x%x ebx=0x%x ecx=0x%x edx=0x%x", &leaf, &sub, &eax, &ebx, &ecx,
                    &edx) == 6 &&
        sub == 0 && (leaf == 1 || leaf == 7)) {
      if (leaf == 1) ecx &= ~(1u << a);
      else ebx &= ~(1u << b);
      char row[128];
      std::snprintf(row, sizeof row, "   0x%08x 0x%02x: eax=0x%08x ebx=0x%08x ecx=0x%08x edx=0x%08x", leaf, sub, eax,
                    ebx, ecx, edx);
      line = row;
    }
    out += line + "\n";
  }
  return out;
}

void grow(const fs::path& folder, const std::vector<std::string>& seeds, int count) {
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "m%05d.raw", i);
    std::ofstream(folder / name, std::ios::binary)
        << varied(seeds[static_cast<std::size_t>(i) % seeds.size()], static_cast<unsigned>(i) % 31, (static_cast<unsigned>(i) / 31) % 32);
  }
}

template <typename T>
T median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: baseline_bench LEAFSCOPE SEEDS [SMALL LARGE]\n");
    return 2;
  }
  const std::string exe = fs::absolute(argv[1]).string();
  const std::vector<std::string> seeds = seeds_under(argv[2]);
  if (seeds.empty()) {
    std::fprintf(stderr, "no Intel recordings in cpuid -r form under %s\n", argv[2]);
    return 1;
  }
  char scratch[] = "/tmp/leafscope-baseline-bench-XXXXXX";
  if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0) return 1;

  const int counts[] = {argc == 5 ? std::max(1, std::atoi(argv[3])) : 1000, argc == 5 ? std::max(1, std::atoi(argv[4])) : 10000};
  long peaks[2] = {};
  for (int k = 0; k < 2; ++k) {
    const fs::path folder = fs::path(scratch) / ("fleet" + std::to_string(counts[k]));
    grow(folder, seeds, counts[k]);
    run({exe, "--baseline", "warm", folder.string()});  // the page cache holds the corpus, as for every run after
    std::vector<double> times;
    std::vector<long> kb;
    for (int r = 0; r < kRuns; ++r) {
      const Run result = run({exe, "--baseline", "base", folder.string()});
      if (result.status != 0) {
        std::fprintf(stderr, "leafscope --baseline of %d recordings exited with %d\n", counts[k], result.status);
        return 1;
      }
      times.push_back(result.ms);
      kb.push_back(result.peak_kb);
    }
    peaks[k] = median(kb);
    std::printf("baseline of %5d recordings (%zu seeds, %u threads): %8.1f ms, %7.0f recordings/s, peak memory %.1f MB"
                " (medians of %d)\n",
                counts[k], seeds.size(), std::max(1u, std::thread::hardware_concurrency()), median(times),
                counts[k] / (median(times) / 1e3), static_cast<double>(peaks[k]) / 1024.0, kRuns);
    fs::remove_all(folder);
  }
  const double growth = static_cast<double>(peaks[1]) / static_cast<double>(peaks[0]);
  std::printf("  peak memory at %d to that at %d: %.2f\n", counts[1], counts[0], growth);
  fs::remove_all(scratch);
  return growth <= 1.25 ? 0 : 1;
}
