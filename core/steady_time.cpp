/*
 * Supplies the machine clock as one shared instance that hands waits to the condition variable's
 * own deadline wait. The test clock instead polls its hand-moved time.
 */
#include "core/steady_time.h"

namespace plexaro {
namespace {

class MachineTime final : public SteadyTime {
 public:
  SteadyClock::time_point Now() const override { return SteadyClock::now(); }
  bool WaitUntil(std::condition_variable& signal, std::unique_lock<std::mutex>& lock,
                 SteadyClock::time_point deadline, const std::function<bool()>& done) override {
    return signal.wait_until(lock, deadline, done);
  }
};

}  // namespace

SteadyTime& MachineSteadyTime() {
  static MachineTime time;
  return time;
}

bool ManualSteadyTime::WaitUntil(std::condition_variable& signal,
                                 std::unique_lock<std::mutex>& lock,
                                 SteadyClock::time_point deadline,
                                 const std::function<bool()>& done) {
  while (!done()) {
    if (Now() >= deadline) return false;
    // Advancing the time sends no notify, so the wait checks again every millisecond; wait_for
    // releases the lock while it sleeps.
    signal.wait_for(lock, std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace plexaro
