// Showing new hits: what the front end's thread does with a worker's batch of new hits.
#pragma once

#include <optional>

#include "core/monitor_host.h"
#include "core/result_list.h"
#include "core/steady_time.h"
#include "core/tree_model.h"

namespace plexaro {

// Plays the notification sound once, without blocking.
class Beeper {
 public:
  virtual ~Beeper() = default;
  virtual void Beep() = 0;
};

// UI thread only. Puts a batch's hits at the top of the list in result order, trims
// the list, beeps at most once a second, updates the title column's caption and
// scrolls to the top. Which hits are new was decided, and saved, by the worker.
class ResultRefresher {
 public:
  // The beep's rate is measured in `time`, which must outlive the refresher.
  ResultRefresher(ResultListModel& list, TreeModel& tree, Beeper& beeper,
                  const SteadyTime& time = MachineSteadyTime());

  // The check boxes "选择框禁止提示音" and "选择框保持列表静止".
  void SetBeepSilenced(bool silenced) { beepSilenced_ = silenced; }
  void SetKeepListStill(bool still) { keepListStill_ = still; }

  void RefreshResultList(const HitBatch& batch);

 private:
  void BeepIfDue();

  ResultListModel& list_;
  TreeModel& tree_;
  Beeper& beeper_;
  const SteadyTime& time_;
  bool beepSilenced_ = false;
  bool keepListStill_ = false;
  std::optional<SteadyClock::time_point> lastBeep_;
};

}  // namespace plexaro
