/*
 * Inserts a batch's hits at rows 0, 1, 2 and so on, so the first hit ends on top, with tree events
 * muted for the whole update. An empty batch still trims and updates the caption but neither beeps
 * nor scrolls.
 */
#include "core/result_refresh.h"

namespace plexaro {

ResultRefresher::ResultRefresher(ResultListModel& list, TreeModel& tree, Beeper& beeper,
                                 const SteadyTime& time)
    : list_(list), tree_(tree), beeper_(beeper), time_(time) {}

void ResultRefresher::RefreshResultList(const HitBatch& batch) {
  tree_.treeEventsMuted = true;
  for (size_t i = 0; i < batch.hits.size(); ++i) {
    const HitRecord& hit = batch.hits[i];
    list_.InsertRow(i, ResultItem{hit.time, hit.title, batch.sourceName, batch.keywordColumn,
                                  hit.address, kRowUnreadImage});
  }
  list_.TrimIfOversized();
  if (!batch.hits.empty()) BeepIfDue();
  list_.UpdateTitleCaption();
  if (!batch.hits.empty() && !keepListStill_) list_.ScrollToTop();
  tree_.treeEventsMuted = false;
}

void ResultRefresher::BeepIfDue() {
  SteadyClock::time_point now = time_.Now();
  // The one-second spacing counts only beeps actually played: a silenced call leaves lastBeep_
  // alone.
  bool due = !lastBeep_ || now - *lastBeep_ > std::chrono::milliseconds(1000);
  if (!due || beepSilenced_) return;
  beeper_.Beep();
  lastBeep_ = now;
}

}  // namespace plexaro
