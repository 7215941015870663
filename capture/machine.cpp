#include "capture/machine.h"

#include <system_error>
#include <thread>

namespace {

class JoinedThread : public Machine::Thread {
 public:
  JoinedThread(std::unique_ptr<Machine> own, std::function<void(Machine&)> work)
      : own_(std::move(own)), thread_([this, work = std::move(work)] { work(*own_); }) {}
  ~JoinedThread() override { thread_.join(); }

 private:
  std::unique_ptr<Machine> own_;
  std::thread thread_;
};

}  // namespace

// A thread with the standard library's stack, where the system puts it.
std::unique_ptr<Machine::Thread> Machine::start_thread(unsigned processor, std::function<void(Machine&)> work) const {
  (void)processor;
  std::unique_ptr<Machine> own = for_another_thread();
  if (!own) return nullptr;
  try {
    return std::make_unique<JoinedThread>(std::move(own), std::move(work));
  } catch (const std::system_error&) {
    return nullptr;
  }
}
