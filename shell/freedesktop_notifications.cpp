/*
 * Sends notices to the desktop's notification service on the session bus and turns its
 * ActionInvoked signal into Clicked. Show passes the id of this program's previous notice as the
 * id to replace, and the asynchronous reply stores the new id in lastId_. OnActionInvoked reacts
 * only to the default action on that latest id, so clicks on notices of other programs or on older
 * ones are ignored.
 */
#include "shell/freedesktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "shell/qt_text.h"

namespace plexaro {
namespace {

const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";

}  // namespace

FreedesktopNotifications::FreedesktopNotifications(QObject* parent) : QObject(parent) {
  // Subscribes to the service's signal once, for the object's whole life; nothing is sent until
  // Show is called.
  QDBusConnection::sessionBus().connect(kService, kPath, kInterface, "ActionInvoked", this,
                                        SLOT(OnActionInvoked(uint, QString)));
}

void FreedesktopNotifications::Show(const QString& summary, const QString& body) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  // The "default" action is what a click on the notice's body invokes.
  call << Ui("Zavrin·Plexaro") << lastId_ << QStringLiteral("plexaro") << summary << body
       << QStringList{QStringLiteral("default"), Ui("显示窗口")} << QVariantMap() << int(-1);
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<uint> reply = *w;
    // An error reply, such as one for a missing service, leaves lastId_ as it was, so the next
    // notice again replaces the last one shown.
    if (reply.isValid()) lastId_ = reply.value();
    // The watcher is parented to this object, so one whose reply never arrives is freed with it.
    w->deleteLater();
  });
}

void FreedesktopNotifications::OnActionInvoked(uint id, const QString& action) {
  if (id == lastId_ && action == QStringLiteral("default")) emit Clicked();
}

}  // namespace plexaro
