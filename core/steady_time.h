// The steady time monitoring runs on: start spacing, pauses, the run's quiet second and
// the memory trim. Passed in, so tests move it by hand instead of sleeping.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace plexaro {

using SteadyClock = std::chrono::steady_clock;

class SteadyTime {
 public:
  virtual ~SteadyTime() = default;
  virtual SteadyClock::time_point Now() const = 0;
  // With `lock` held: waits on `signal` until `deadline` by this time has come or
  // `done()` holds; returns done(). Any thread.
  virtual bool WaitUntil(std::condition_variable& signal, std::unique_lock<std::mutex>& lock,
                         SteadyClock::time_point deadline, const std::function<bool()>& done) = 0;
};

// The machine's steady clock.
SteadyTime& MachineSteadyTime();

// Time that moves only when told to; for tests. Waiters look at it every millisecond.
class ManualSteadyTime final : public SteadyTime {
 public:
  SteadyClock::time_point Now() const override { return now_.load(); }
  bool WaitUntil(std::condition_variable& signal, std::unique_lock<std::mutex>& lock,
                 SteadyClock::time_point deadline, const std::function<bool()>& done) override;
  void Advance(SteadyClock::duration by) { now_ = now_.load() + by; }

 private:
  std::atomic<SteadyClock::time_point> now_{SteadyClock::time_point() + std::chrono::hours(1)};
};

}  // namespace plexaro
