// New hits that arrive while the window is out of sight, gathered into desktop
// notifications: at most one per interval, each naming how many hits came since the
// last one and the first of their titles. UI thread only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "core/hit_record.h"
#include "core/monitor_run.h"

namespace plexaro {

struct Notice {
  Text summary;  // "3 条新结果"
  Text body;     // the first titles, one a line, and how many more there are
};

class NotificationDigest {
 public:
  using Clock = std::function<SteadyClock::time_point()>;
  static constexpr size_t kTitlesShown = 3;

  explicit NotificationDigest(
      Clock now = [] { return SteadyClock::now(); },
      std::chrono::milliseconds interval = std::chrono::seconds(5));

  void Add(const std::vector<HitRecord>& hits);
  // The notice of every hit gathered so far, once the interval has passed since the
  // last notice; nullopt while nothing is gathered or it is too early.
  std::optional<Notice> TakeDue();
  // How long until TakeDue gives a notice; zero when it would now or nothing is gathered.
  std::chrono::milliseconds Wait() const;
  // Forgets the gathered hits (the window came into sight and shows them).
  void Clear();

 private:
  Clock now_;
  std::chrono::milliseconds interval_;
  std::optional<SteadyClock::time_point> lastNotice_;
  size_t count_ = 0;
  std::vector<Text> titles_;  // at most kTitlesShown
};

}  // namespace plexaro
