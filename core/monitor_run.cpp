/*
 * Holds the shared state of one run: the stop flag and wake signal that PauseUntil waits on, the
 * worker count behind the caption, the trim schedule, the seen lists, the host rests and the
 * pacer. The rests and the pacer read the run's SteadyTime, so injected time governs courtesy
 * waits too. RequestStop and Wake notify both the condition variable and the pacer, so a worker
 * waiting in either one looks again.
 */
#include "core/monitor_run.h"

#include "web/gbk.h"

namespace plexaro {

MonitorRun::MonitorRun(MonitorEnvironment environment)
    : environment_(std::move(environment)),
      time_(environment_.time ? *environment_.time : MachineSteadyTime()),
      lastTrimTime_(time_.Now()),
      seenLists_(environment_.runDirectory),
      hostRests_(std::chrono::seconds(environment_.hosts.blockedRestSeconds),
                 [this] { return time_.Now(); }),
      pacer_(std::chrono::milliseconds(environment_.hosts.requestSpacingMs),
             [this] { return time_.Now(); }) {}

bool MonitorRun::ShouldStop(size_t config, size_t keyword) const {
  const MonitorConfigList& configs = *environment_.configs;
  // An empty keyword text is how a deleted keyword shows up here.
  return StopRequested() || !configs.IsEnabled(config) || configs.IsDeleted(config) ||
         configs.Keyword(config, keyword).empty();
}

void MonitorRun::RequestStop() {
  stopRequested_ = true;
  Wake();
}

bool MonitorRun::PauseUntil(SteadyClock::time_point deadline, size_t config, size_t keyword) {
  std::unique_lock<std::mutex> lock(wakeMutex_);
  return time_.WaitUntil(wakeSignal_, lock, deadline, [&] { return ShouldStop(config, keyword); });
}

void MonitorRun::Wake() {
  // Taking the mutex orders the change before a waiter's predicate check.
  { std::lock_guard<std::mutex> lock(wakeMutex_); }
  wakeSignal_.notify_all();
  // Workers waiting for a pacer turn check their stop condition again too.
  pacer_.Wake();
}

void MonitorRun::WorkerStarted() {
  CountWorker(+1);
}

void MonitorRun::WorkerEnded() {
  CountWorker(-1);
}

void MonitorRun::CountWorker(int change) {
  // Counting and publishing under one lock: otherwise two workers starting together can
  // publish their counts out of order and leave the caption one short for good.
  std::lock_guard<std::mutex> lock(countMutex_);
  // Adding to the atomic yields the new count, and it is published under the same lock, so
  // captions follow the order of the changes.
  int running = runningWorkers_ += change;
  environment_.host->CaptionChanged(RunningCaption(running));
}

bool MonitorRun::ClaimTrim(SteadyClock::time_point now) {
  using Hours = std::chrono::duration<double, std::ratio<3600>>;
  std::lock_guard<std::mutex> lock(trimMutex_);
  // Claims only when more than ten hours have passed. Exactly ten hours gives false, and the first
  // claim comes ten hours after the run was made.
  if (Hours(now - lastTrimTime_).count() - 10 <= 0.0000001) return false;
  lastTrimTime_ = now;
  return true;
}

Text RunningCaption(int runningWorkers) {
  return gbk("正在监测(关键词数：") + std::to_string(runningWorkers) + ")";
}

}  // namespace plexaro
