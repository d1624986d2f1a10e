#include "shell/qt_host.h"

namespace plexaro {

QtHost::QtHost(Handlers handlers, QObject* parent)
    : QObject(parent), handlers_(std::move(handlers)) {}

void QtHost::CaptionChanged(const Text&) {
  // The control keeps the caption; the window reads it when the queued call arrives, so
  // late calls never show a stale caption, and one queued call serves every change made
  // before it runs (hundreds of workers ending together change it hundreds of times).
  if (captionQueued_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        captionQueued_ = false;
        handlers_.captionChanged();
      },
      Qt::QueuedConnection);
}

// Queued calls die with the host, so batches still queued when the window goes are
// dropped; their hits are saved already.
void QtHost::HitsFound(HitBatch batch) {
  QMetaObject::invokeMethod(
      this, [this, batch = std::move(batch)] { handlers_.hitsFound(batch); }, Qt::QueuedConnection);
}

void QtHost::ProblemReported(const Text& problem) {
  QMetaObject::invokeMethod(
      this, [this, problem] { handlers_.problemReported(problem); }, Qt::QueuedConnection);
}

void QtHost::HostBlockedReported(HostBlocked event) {
  QMetaObject::invokeMethod(
      this, [this, event = std::move(event)] { handlers_.hostBlocked(event); },
      Qt::QueuedConnection);
}

void QtHost::HostUnblockedReported(HostUnblocked event) {
  QMetaObject::invokeMethod(
      this, [this, event = std::move(event)] { handlers_.hostUnblocked(event); },
      Qt::QueuedConnection);
}

void QtHost::SaveConfigs() {
  handlers_.saveConfigs();
}

void QtHost::MonitoringStopped() {
  handlers_.monitoringStopped();
}

}  // namespace plexaro
