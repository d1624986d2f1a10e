// The shared state of one monitoring run: made anew each time monitoring starts and
// shared by its workers and the UI thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/hit_record.h"
#include "core/host_courtesy.h"
#include "core/monitor_config.h"
#include "core/monitor_host.h"
#include "core/search_client.h"
#include "core/search_request.h"
#include "core/seen_list_book.h"
#include "core/steady_time.h"

namespace plexaro {

// Everything a worker needs that does not change during a run.
struct MonitorEnvironment {
  MonitorConfigList* configs = nullptr;
  MonitorHost* host = nullptr;
  SearchClientFactory makeClient;
  SearchHosts hosts;
  Text runDirectory;  // with a trailing separator
  // How long a worker pauses per second of `refreshSeconds`; tests shorten it.
  std::chrono::milliseconds secondLength{1000};
  // How far apart the workers of a configuration start; tests shorten it.
  std::chrono::milliseconds startSpacing{50};
  // Makes a worker's thread; throws std::system_error when it cannot, as std::thread
  // does. Null: std::thread. Tests make it fail.
  std::function<std::thread(std::function<void()>)> startThread;
  // The steady time of the run; null: the machine's. Must outlive the run.
  SteadyTime* time = nullptr;
};

class MonitorRun {
 public:
  explicit MonitorRun(MonitorEnvironment environment);

  const MonitorEnvironment& environment() const { return environment_; }
  SteadyClock::time_point Now() const { return time_.Now(); }

  // True when the worker of (config, keyword) must end: monitoring is stopping, the
  // configuration is unticked or deleted, or the keyword was deleted.
  bool ShouldStop(size_t config, size_t keyword) const;
  bool StopRequested() const { return stopRequested_.load(); }
  const std::atomic<bool>* StopFlag() const { return &stopRequested_; }
  void RequestStop();

  // Sleeps until `deadline` or until ShouldStop turns true; returns ShouldStop. The UI
  // calls Wake() after changing configurations so a pause ends at once.
  bool PauseUntil(SteadyClock::time_point deadline, size_t config, size_t keyword);
  void Wake();

  // Worker threads count themselves in and out; the caption follows the count.
  void WorkerStarted();
  void WorkerEnded();
  int RunningWorkers() const { return runningWorkers_.load(); }

  // `resultLock`: the workers' parsing takes turns under it.
  std::mutex resultLock;
  // Which hits every keyword of the run has seen.
  SeenListBook& SeenLists() { return seenLists_; }

  // The rests of hosts that asked for verification, and the spacing of requests to
  // one host; shared by every worker of the run and read on the run's time.
  HostRests& Rests() { return hostRests_; }
  RequestPacer& Pacer() { return pacer_; }

  // Claims the ten-hourly memory trim; true for the one caller that should trim.
  bool ClaimTrim(SteadyClock::time_point now);

 private:
  void CountWorker(int change);

  MonitorEnvironment environment_;
  SteadyTime& time_;
  std::atomic<bool> stopRequested_{false};
  std::mutex countMutex_;
  std::atomic<int> runningWorkers_{0};
  std::mutex wakeMutex_;
  std::condition_variable wakeSignal_;
  std::mutex trimMutex_;
  SteadyClock::time_point lastTrimTime_;
  SeenListBook seenLists_;
  HostRests hostRests_;
  RequestPacer pacer_;
};

// The caption shown while workers run: "正在监测(关键词数：N)".
Text RunningCaption(int runningWorkers);

}  // namespace plexaro
