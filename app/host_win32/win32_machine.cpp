#include "app/host_win32/win32_machine.h"

#include "capture/xgetbv.h"

#include <windows.h>

#include <cpuid.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The active processors of each group as the system lists them; an active mask may have holes
// (processors added at run time), so the numbers come from the mask rather than from a count.
std::vector<uint64_t> active_masks() {
  DWORD size = 0;
  GetLogicalProcessorInformationEx(RelationGroup, nullptr, &size);
  if (size == 0) return {};
  std::vector<unsigned char> buffer(size);
  auto* info = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data());
  if (!GetLogicalProcessorInformationEx(RelationGroup, info, &size) || info->Relationship != RelationGroup)
    return {};
  std::vector<uint64_t> masks;
  for (WORD g = 0; g < info->Group.ActiveGroupCount; ++g) masks.push_back(info->Group.GroupInfo[g].ActiveProcessorMask);
  return masks;
}

// Where the calling thread runs at this moment.
ProcessorPlace place_now() {
  PROCESSOR_NUMBER now{};
  GetCurrentProcessorNumberEx(&now);
  return {now.Group, now.Number};
}

class Win32Thread : public Machine::Thread {
 public:
  Win32Thread(std::unique_ptr<Machine> own, std::function<void(Machine&)> work)
      : own_(std::move(own)), work_(std::move(work)) {}
  ~Win32Thread() override {
    if (handle_ == nullptr) return;
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
  }
  // False when no thread could be made.
  bool start() {
    handle_ = CreateThread(nullptr, 64 * 1024, &Win32Thread::run, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    return handle_ != nullptr;
  }

 private:
  static DWORD WINAPI run(void* self) {
    auto* thread = static_cast<Win32Thread*>(self);
    thread->work_(*thread->own_);
    return 0;
  }
  std::unique_ptr<Machine> own_;
  std::function<void(Machine&)> work_;
  HANDLE handle_ = nullptr;
};

}  // namespace

std::unique_ptr<Machine::Thread> Win32Machine::start_thread(unsigned processor, std::function<void(Machine&)> work) const {
  (void)processor;  // moved there by its work
  auto thread = std::make_unique<Win32Thread>(for_another_thread(), std::move(work));
  if (!thread->start()) return nullptr;
  return thread;
}

std::optional<unsigned> Win32Machine::processor_now() const {
  const ProcessorPlace now = place_now();
  for (unsigned p = 0; p < where_.size(); ++p)
    if (where_[p] == now) return p;
  return std::nullopt;
}

std::vector<ProcessorPlace> processor_places(const std::vector<uint64_t>& active_masks) {
  std::vector<ProcessorPlace> places;
  for (std::size_t g = 0; g < active_masks.size(); ++g)
    for (unsigned n = 0; n < 64; ++n)
      if ((active_masks[g] >> n) & 1) places.push_back({static_cast<uint16_t>(g), static_cast<uint8_t>(n)});
  return places;
}

Win32Machine::Win32Machine() {
  std::vector<uint64_t> masks = active_masks();
  if (masks.empty()) {
    // Without the group listing, take each group's count as its processors 0 .. count - 1.
    for (WORD g = 0; g < GetActiveProcessorGroupCount(); ++g) {
      const DWORD count = GetActiveProcessorCount(g);
      masks.push_back(count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1);
    }
  }
  where_ = processor_places(masks);
  // A thread may run only where its process may: in one group, its affinity mask says where (Wine's is
  // the affinity it was started with). Past one group the process's mask is not one group's, and every
  // processor is taken as this process's.
  DWORD_PTR process = 0, system = 0;
  if (masks.size() == 1 && GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) process_mask_ = process;
}

bool Win32Machine::present(unsigned processor) const {
  return processor < where_.size() && (process_mask_ == 0 || (process_mask_ >> where_[processor].number) & 1);
}

bool Win32Machine::run_on(unsigned processor) {
  if (!present(processor)) return false;
  const ProcessorPlace place = where_[processor];
  GROUP_AFFINITY target{};
  target.Mask = KAFFINITY{1} << place.number;
  target.Group = place.group;
  GROUP_AFFINITY previous{};
  HANDLE thread = GetCurrentThread();
  if (!SetThreadGroupAffinity(thread, &target, &previous)) return false;
  // The scheduler moves the thread at its next dispatch; yielding hands it that dispatch. Under Wine
  // a cpuset change resets the affinity meanwhile, so now and then it is set again.
  for (int tries = 1; tries <= 1000; ++tries) {
    if (place_now() == place) return true;
    SwitchToThread();
    if (tries % 64 == 0 && !SetThreadGroupAffinity(thread, &target, nullptr)) break;
  }
  SetThreadGroupAffinity(thread, &previous, nullptr);
  return false;
}

std::optional<uint64_t> Win32Machine::xcr0() const { return xgetbv_xcr0(); }

std::optional<uint64_t> Win32Machine::os_xstate() const {
  using Query = DWORD64(WINAPI*)();
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto query = kernel != nullptr ? reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetEnabledXStateFeatures")))
                                       : nullptr;
  if (query == nullptr) return std::nullopt;
  return uint64_t{query()};
}

std::optional<uint32_t> update_revision(const unsigned char* bytes, std::size_t size) {
  if (bytes == nullptr || size != 8) return std::nullopt;
  return uint32_t{bytes[4]} | uint32_t{bytes[5]} << 8 | uint32_t{bytes[6]} << 16 | uint32_t{bytes[7]} << 24;
}

std::optional<uint32_t> Win32Machine::microcode(unsigned processor) const {
  const std::wstring key = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\" + std::to_wstring(processor);
  unsigned char bytes[16];
  DWORD size = sizeof bytes;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"Update Revision", RRF_RT_REG_BINARY, nullptr, bytes, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return update_revision(bytes, size);
}

bool Win32Machine::still_on(unsigned processor) const {
  return processor < where_.size() && place_now() == where_[processor];
}

REG32 Win32Machine::cpuid(uint32_t leaf, uint32_t sub) {
  REG32 r;
  __cpuid_count(leaf, sub, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}
