// The window's side of monitoring: workers' calls arrive here on their threads and are
// carried to the GUI thread as queued calls with their values; no worker ever waits.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>

#include "core/monitor_host.h"

namespace plexaro {

class QtHost final : public QObject, public MonitorHost {
 public:
  // All handlers run on the GUI thread (the thread that creates the host).
  struct Handlers {
    std::function<void()> captionChanged;
    std::function<void(const HitBatch&)> hitsFound;
    std::function<void()> saveConfigs;
    std::function<void()> monitoringStopped;
    std::function<void(const Text&)> problemReported;
    std::function<void(const HostBlocked&)> hostBlocked;
    std::function<void(const HostUnblocked&)> hostUnblocked;
  };

  explicit QtHost(Handlers handlers, QObject* parent = nullptr);

  void CaptionChanged(const Text& caption) override;
  void HitsFound(HitBatch batch) override;
  void ProblemReported(const Text& problem) override;
  void HostBlockedReported(HostBlocked event) override;
  void HostUnblockedReported(HostUnblocked event) override;
  void SaveConfigs() override;
  void MonitoringStopped() override;

 private:
  Handlers handlers_;
  std::atomic<bool> captionQueued_{false};  // a caption update waits in the event queue
};

}  // namespace plexaro
