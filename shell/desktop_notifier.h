// Desktop notifications of new hits while the window is hidden or minimised: at most one
// every five seconds (core/notification_digest.h), shown by a presenter (the tray icon's
// balloon, or the desktop's notification service); a click on one brings the window to
// the front. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/notification_digest.h"

namespace plexaro {

// Shows one notice; a click on it must reach DesktopNotifier::Clicked.
using NoticePresenter = std::function<void(const QString& summary, const QString& body)>;

class DesktopNotifier final : public QObject {
  Q_OBJECT

 public:
  DesktopNotifier(
      QWidget& window, NoticePresenter presenter, std::function<void()> bringToFront,
      NotificationDigest::Clock clock = [] { return SteadyClock::now(); });

  // The check box "新结果时弹出通知".
  void SetEnabled(bool enabled);
  // The new hits of a hand-over.
  void NewHits(const std::vector<HitRecord>& hits);
  void Clicked();

 private:
  bool WindowOutOfSight() const;
  void ShowDue();

  QWidget& window_;
  NoticePresenter presenter_;
  std::function<void()> bringToFront_;
  NotificationDigest digest_;
  QTimer timer_;
  bool enabled_ = true;
};

}  // namespace plexaro
