/*
 * Turns hits gathered by Add into one notice at a time. Add counts every hit but keeps only the
 * first kTitlesShown titles, and Wait measures what remains of the interval since the last notice.
 * TakeDue gives a notice only when that wait is zero, then stamps the time and clears the
 * gathering. The first notice is never held back, since no earlier one is recorded.
 */
#include "core/notification_digest.h"

#include "web/gbk.h"

namespace plexaro {
namespace {

Notice MakeNotice(size_t count, const std::vector<Text>& titles) {
  Notice notice;
  notice.summary = std::to_string(count) + gbk(" 条新结果");
  for (const Text& title : titles) {
    if (!notice.body.empty()) notice.body += '\n';
    notice.body += title;
  }
  if (count > titles.size()) {
    // Example: 5 hits with 3 titles kept add a last line for the 2 not shown.
    notice.body += '\n' + gbk("……另有 ") + std::to_string(count - titles.size()) + gbk(" 条");
  }
  return notice;
}

}  // namespace

NotificationDigest::NotificationDigest(Clock now, std::chrono::milliseconds interval)
    : now_(std::move(now)), interval_(interval) {}

void NotificationDigest::Add(const std::vector<HitRecord>& hits) {
  count_ += hits.size();
  for (const HitRecord& hit : hits) {
    if (titles_.size() == kTitlesShown) break;
    titles_.push_back(hit.title);
  }
}

std::optional<Notice> NotificationDigest::TakeDue() {
  if (count_ == 0 || Wait().count() > 0) return std::nullopt;
  Notice notice = MakeNotice(count_, titles_);
  lastNotice_ = now_();
  Clear();
  return notice;
}

std::chrono::milliseconds NotificationDigest::Wait() const {
  using std::chrono::milliseconds;
  if (count_ == 0 || !lastNotice_) return milliseconds(0);
  auto elapsed = std::chrono::duration_cast<milliseconds>(now_() - *lastNotice_);
  return elapsed >= interval_ ? milliseconds(0) : interval_ - elapsed;
}

void NotificationDigest::Clear() {
  count_ = 0;
  titles_.clear();
}

}  // namespace plexaro
