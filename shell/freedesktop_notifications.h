// The desktop's notification service (org.freedesktop.Notifications on the session
// bus), for desktops without a tray. Calls are asynchronous: a missing service never
// blocks the window. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

namespace plexaro {

class FreedesktopNotifications final : public QObject {
  Q_OBJECT

 public:
  explicit FreedesktopNotifications(QObject* parent);

  // Shows a notice that replaces the previous one of this program.
  void Show(const QString& summary, const QString& body);

 signals:
  void Clicked();

 private slots:
  void OnActionInvoked(uint id, const QString& action);

 private:
  uint lastId_ = 0;
};

}  // namespace plexaro
