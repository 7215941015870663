#include "app/host_linux/linux_machine.h"

#include "capture/xgetbv.h"

#include <cpuid.h>
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// A revision as the kernel writes it ("0x%x" and a newline): "0x", one to eight hex digits, then only
// blanks; none for anything else.
std::optional<uint32_t> kernel_revision(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
  text += 2;
  uint32_t value = 0;
  int digits = 0;
  for (; digits < 9; ++digits, ++text) {
    const char c = *text;
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) break;
    value = value << 4 | static_cast<uint32_t>(d);
  }
  if (digits == 0 || digits > 8) return std::nullopt;
  while (*text == ' ' || *text == '\t' || *text == '\n') ++text;
  if (*text != '\0') return std::nullopt;
  return value;
}

// /proc/cpuinfo's "microcode" line in the block of `processor`. Lines are read in bounded pieces
// (the flags line is long); only a piece that starts a line is looked at.
std::optional<uint32_t> cpuinfo_revision(unsigned processor) {
  FILE* file = std::fopen("/proc/cpuinfo", "re");
  if (file == nullptr) return std::nullopt;
  std::optional<uint32_t> found;
  bool in_block = false, line_start = true;
  char piece[256];
  while (std::fgets(piece, sizeof piece, file) != nullptr) {
    const bool starts = line_start;
    line_start = std::strchr(piece, '\n') != nullptr;
    if (!starts) continue;
    const char* colon = std::strchr(piece, ':');
    if (colon == nullptr) continue;
    const std::string key(piece, static_cast<std::size_t>(colon - piece));
    const std::size_t end = key.find_last_not_of(" \t");
    const std::string name = end == std::string::npos ? std::string() : key.substr(0, end + 1);
    if (name == "processor") {
      unsigned number = 0;
      in_block = std::sscanf(colon + 1, " %u", &number) == 1 && number == processor;
    } else if (in_block && name == "microcode") {
      found = kernel_revision(colon + 1);
      break;
    }
  }
  std::fclose(file);
  return found;
}

// A mask of the one processor, sized for it.
bool pin(unsigned processor) {
  cpu_set_t* set = CPU_ALLOC(processor + 1);
  if (set == nullptr) return false;
  const std::size_t size = CPU_ALLOC_SIZE(processor + 1);
  CPU_ZERO_S(size, set);
  CPU_SET_S(processor, size, set);
  const bool pinned = sched_setaffinity(0, size, set) == 0;
  CPU_FREE(set);
  return pinned;
}

// The kernel's struct sched_attr (its first version, 56 bytes), which glibc does not declare.
struct SchedAttr {
  uint32_t size;
  uint32_t sched_policy;
  uint64_t sched_flags;
  int32_t sched_nice;
  uint32_t sched_priority;
  uint64_t sched_runtime, sched_deadline, sched_period;
  uint32_t sched_util_min, sched_util_max;
};

static_assert(sizeof(SchedAttr) == 56);

// The calling thread's scheduling as the kernel reports it, under the default policy; none under
// another (batch, idle, real time), which is left as it is, or where the call is refused.
std::optional<SchedAttr> own_scheduling() {
  SchedAttr attr{};
  if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0 || attr.sched_policy != SCHED_OTHER) return std::nullopt;
  attr.size = sizeof attr;
  attr.sched_flags = 0;
  return attr;
}

// Sets the calling thread's time slice, `scheduling` otherwise kept (the nice value with it): the
// kernel bounds the slice to 0.1 .. 100 ms; 0 is its default. Kernels before 6.12 take no slice for
// the default policy and ignore it.
void set_slice(SchedAttr scheduling, uint64_t nanoseconds) {
  scheduling.sched_runtime = nanoseconds;
  syscall(SYS_sched_setattr, 0, &scheduling, 0);
}

constexpr uint64_t kShortSlice = 100'000;  // the kernel's least

// A reader's stack: its work is a few calls deep and keeps its tables on the heap. The sanitizers'
// own frames need more.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kStackSize = std::size_t{1} << 20;
#else
constexpr std::size_t kStackSize = std::size_t{64} << 10;
#endif

// The stacks of the capture's threads, each below a guard page, mapped in blocks before the threads
// start and kept for the process's life, a stack given back when its thread has ended taken again by
// the next. Mapping a stack as its thread starts waits for the address space's lock, which a thread
// started before may hold meanwhile (faulting in its stack) while it waits for its turn on a busy
// processor; unmapping memory that threads on every processor touched has the kernel flush every
// processor's TLB, which wakes the idle ones (measured on a 15-processor guest: a tenth of a run on
// a quiet machine).
class StackPool {
 public:
  static StackPool& shared() {
    static StackPool pool;
    return pool;
  }
  // Makes `count` stacks free, mapping what is missing; fewer where the system refuses.
  void reserve(std::size_t count) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (free_.size() >= count) return;
    const std::size_t more = count - free_.size();
    if (slot_ > SIZE_MAX / more) return;
    void* base = mmap(nullptr, slot_ * more, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return;
    for (std::size_t k = 0; k < more; ++k) {
      char* stack = static_cast<char*>(base) + k * slot_ + page_;
      if (mprotect(stack, slot_ - page_, PROT_READ | PROT_WRITE) != 0) continue;
      // The top page, where the C library puts the thread's own record and which the thread that
      // starts it writes first, made present in one call rather than a fault each (Linux 5.14 on;
      // before, the call is refused and the page faults in as it is written).
      madvise(stack + slot_ - 2 * page_, page_, MADV_POPULATE_WRITE);
      free_.push_back(stack);
    }
  }
  // A stack of size() bytes, its lowest address; null when none is mapped and free.
  void* take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) return nullptr;
    void* stack = free_.back();
    free_.pop_back();
    return stack;
  }
  // Once the thread on `stack` has ended.
  void give_back(void* stack) {
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(stack);  // room made by reserve or an earlier take: nothing is allocated
  }
  std::size_t size() const { return slot_ - page_; }

 private:
  StackPool() : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))), slot_(page_ + (kStackSize + page_ - 1) / page_ * page_) {}
  std::mutex mutex_;
  std::vector<void*> free_;
  const std::size_t page_, slot_;
};

class PosixThread : public Machine::Thread {
 public:
  PosixThread(std::unique_ptr<Machine> own, std::function<void(Machine&)> work)
      : own_(std::move(own)), work_(std::move(work)) {}
  ~PosixThread() override {
    if (started_) pthread_join(thread_, nullptr);
    if (stack_ != nullptr) StackPool::shared().give_back(stack_);
  }
  // Created on `processor` where the system allows it, else where the system puts it, on a stack of
  // the pool's where one is free (given back once the thread ends); false when the thread could not
  // be created at all.
  bool start(unsigned processor) {
    // Created with the shortest slice, which it takes from this thread, so that the scheduler runs it
    // at once on a busy processor; once there it goes back to this thread's slice, so that it is not
    // put behind the running task's whole slice each time its own short one ends. This thread has the
    // short slice only while it creates the thread.
    scheduling_ = own_scheduling();
    stack_ = StackPool::shared().take();
    for (const bool bound : {true, false}) {
      pthread_attr_t attr;
      if (pthread_attr_init(&attr) != 0) return false;
      if (stack_ != nullptr) {
        pthread_attr_setstack(&attr, stack_, StackPool::shared().size());
      } else {
        pthread_attr_setstacksize(&attr, kStackSize);
      }
      cpu_set_t* set = bound ? CPU_ALLOC(processor + 1) : nullptr;
      bool ready = !bound;
      if (set != nullptr) {
        const std::size_t size = CPU_ALLOC_SIZE(processor + 1);
        CPU_ZERO_S(size, set);
        CPU_SET_S(processor, size, set);
        ready = pthread_attr_setaffinity_np(&attr, size, set) == 0;
        CPU_FREE(set);
      }
      if (ready) {
        if (scheduling_) set_slice(*scheduling_, kShortSlice);
        started_ = pthread_create(&thread_, &attr, &PosixThread::run, this) == 0;
        if (scheduling_) set_slice(*scheduling_, scheduling_->sched_runtime);
      }
      pthread_attr_destroy(&attr);
      // Where the processor is refused (a cpuset narrowed meanwhile), the thread starts anywhere and
      // its work's run_on says so.
      if (started_) return true;
    }
    return false;
  }

 private:
  static void* run(void* self) {
    auto* thread = static_cast<PosixThread*>(self);
    if (const auto& own = thread->scheduling_) set_slice(*own, own->sched_runtime);
    thread->work_(*thread->own_);
    return nullptr;
  }
  std::unique_ptr<Machine> own_;
  std::function<void(Machine&)> work_;
  void* stack_ = nullptr;  // the pool's, or null for one the C library maps
  std::optional<SchedAttr> scheduling_;  // the starting thread's, where it runs under the default policy
  pthread_t thread_{};
  bool started_ = false;
};

}  // namespace

LinuxMachine::LinuxMachine() : count_(static_cast<unsigned>(get_nprocs_conf())) {
  // The kernel refuses a buffer smaller than its own processor mask: grow until it fits.
  for (std::size_t words = 16; words <= (std::size_t{1} << 16); words *= 2) {
    start_mask_.assign(words, 0);
    if (sched_getaffinity(0, words * sizeof(unsigned long), reinterpret_cast<cpu_set_t*>(start_mask_.data())) == 0) {
      for (unsigned p = 0; p < words * kBitsPerWord; ++p)
        if (in_start_mask(p)) count_ = std::max(count_, p + 1);
      return;
    }
    if (errno != EINVAL) break;
  }
  start_mask_.clear();
}

bool LinuxMachine::in_start_mask(unsigned processor) const {
  return processor / kBitsPerWord < start_mask_.size() && (start_mask_[processor / kBitsPerWord] >> (processor % kBitsPerWord)) & 1;
}

bool LinuxMachine::present(unsigned processor) const {
  return processor < count_ && (start_mask_.empty() || in_start_mask(processor));
}

bool LinuxMachine::run_on(unsigned processor) {
  if (!present(processor) || !pin(processor)) return false;  // refused: the affinity is unchanged
  // The kernel moves the calling thread before the call returns; a few short sleeps cover a scheduler
  // that has not yet done so (a sleeping thread is woken on the processor its affinity names, where a
  // yield would hand a busy processor back to its running task). A cpuset change meanwhile resets
  // the affinity, so now and then the pin is made again; a processor the cpuset no longer holds
  // refuses it.
  for (int tries = 1; tries <= 1000; ++tries) {
    if (sched_getcpu() == static_cast<int>(processor)) {
      last_ = static_cast<int>(processor);
      return true;
    }
    const timespec moment{0, 10'000};
    nanosleep(&moment, nullptr);
    if (tries % 64 == 0 && !pin(processor)) break;
  }
  if (last_ >= 0) {
    pin(static_cast<unsigned>(last_));
  } else if (!start_mask_.empty()) {
    sched_setaffinity(0, start_mask_.size() * sizeof(unsigned long), reinterpret_cast<cpu_set_t*>(start_mask_.data()));
  }
  return false;
}

std::unique_ptr<Machine> LinuxMachine::for_another_thread() const {
  auto other = std::make_unique<LinuxMachine>(*this);
  other->last_ = -1;  // that thread has been moved nowhere yet
  return other;
}

std::unique_ptr<Machine::Thread> LinuxMachine::start_thread(unsigned processor,
                                                            std::function<void(Machine&)> work) const {
  if (!stacks_reserved_) {
    stacks_reserved_ = true;
    StackPool::shared().reserve(count_);  // before the first thread starts: see StackPool
  }
  auto thread = std::make_unique<PosixThread>(for_another_thread(), std::move(work));
  if (!thread->start(processor)) return nullptr;
  return thread;
}

std::optional<unsigned> LinuxMachine::processor_now() const {
  const int now = sched_getcpu();
  if (now < 0) return std::nullopt;
  return static_cast<unsigned>(now);
}

std::optional<uint64_t> LinuxMachine::xcr0() const { return xgetbv_xcr0(); }

std::optional<uint32_t> LinuxMachine::microcode(unsigned processor) const {
  const std::string path = "/sys/devices/system/cpu/cpu" + std::to_string(processor) + "/microcode/version";
  if (FILE* file = std::fopen(path.c_str(), "re")) {
    char text[64];
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    if (read) return kernel_revision(text);
  }
  return cpuinfo_revision(processor);
}

bool LinuxMachine::still_on(unsigned processor) const { return sched_getcpu() == static_cast<int>(processor); }

REG32 LinuxMachine::cpuid(uint32_t leaf, uint32_t sub) {
  REG32 r;
  __cpuid_count(leaf, sub, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}
