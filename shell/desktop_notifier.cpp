/*
 * Passes each hand-over of new hits to a NotificationDigest and shows whatever the digest releases
 * through the presenter, but only while the window is hidden or minimised. ShowDue is the only
 * path to the presenter: NewHits calls it at once, and the single-shot timer calls it again once
 * the digest's wait has passed. Hits that come faster than the digest allows are therefore held
 * and shown later in one notice.
 */
#include "shell/desktop_notifier.h"

#include "shell/qt_text.h"

namespace plexaro {

DesktopNotifier::DesktopNotifier(QWidget& window, NoticePresenter presenter,
                                 std::function<void()> bringToFront,
                                 NotificationDigest::Clock clock)
    : QObject(&window),
      window_(window),
      presenter_(std::move(presenter)),
      bringToFront_(std::move(bringToFront)),
      digest_(std::move(clock)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { ShowDue(); });
}

void DesktopNotifier::SetEnabled(bool enabled) {
  enabled_ = enabled;
  // Disabling drops the hits already held, so turning notices back on does not release a backlog
  // gathered earlier.
  if (!enabled_) digest_.Clear();
}

void DesktopNotifier::NewHits(const std::vector<HitRecord>& hits) {
  if (!enabled_ || hits.empty()) return;
  digest_.Add(hits);
  ShowDue();
}

void DesktopNotifier::Clicked() {
  digest_.Clear();
  bringToFront_();
}

bool DesktopNotifier::WindowOutOfSight() const {
  return !window_.isVisible() || window_.isMinimized();
}

void DesktopNotifier::ShowDue() {
  // Hits that came while the window was in sight are in its list already.
  if (!WindowOutOfSight()) {
    digest_.Clear();
    return;
  }
  if (std::optional<Notice> notice = digest_.TakeDue()) {
    presenter_(ToQString(notice->summary), ToQString(notice->body));
  } else if (!timer_.isActive() && digest_.Wait().count() > 0) {
    timer_.start(digest_.Wait());
  }
}

}  // namespace plexaro
