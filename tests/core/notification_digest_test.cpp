#include "core/notification_digest.h"

#include <gtest/gtest.h>

#include "web/gbk.h"

namespace plexaro {
namespace {

using namespace std::chrono_literals;

std::vector<HitRecord> Hits(std::initializer_list<const char*> titles) {
  std::vector<HitRecord> hits;
  for (const char* title : titles) hits.push_back({title, "http://h/", ""});
  return hits;
}

class NotificationDigestTest : public ::testing::Test {
 protected:
  SteadyClock::time_point now_{};
  NotificationDigest digest_{[this] { return now_; }};
};

TEST_F(NotificationDigestTest, TheFirstHitsAreNoticedAtOnceWithCountAndTitles) {
  digest_.Add(Hits({"one", "two"}));
  std::optional<Notice> notice = digest_.TakeDue();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->summary, gbk("2 条新结果"));
  EXPECT_EQ(notice->body, "one\ntwo");
  EXPECT_FALSE(digest_.TakeDue()) << "nothing new since";
}

TEST_F(NotificationDigestTest, AtMostOneNoticeEveryFiveSecondsGatheringTheRest) {
  digest_.Add(Hits({"a"}));
  ASSERT_TRUE(digest_.TakeDue());
  now_ += 1s;
  digest_.Add(Hits({"b", "c"}));
  EXPECT_FALSE(digest_.TakeDue());
  EXPECT_EQ(digest_.Wait(), 4000ms);
  now_ += 3999ms;
  digest_.Add(Hits({"d", "e"}));
  EXPECT_FALSE(digest_.TakeDue());
  EXPECT_EQ(digest_.Wait(), 1ms);
  now_ += 1ms;
  EXPECT_EQ(digest_.Wait(), 0ms);
  std::optional<Notice> notice = digest_.TakeDue();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->summary, gbk("4 条新结果"));
  EXPECT_EQ(notice->body, "b\nc\nd\n" + gbk("……另有 1 条"));
  now_ += 10s;
  EXPECT_FALSE(digest_.TakeDue()) << "no hits, no notice";
  EXPECT_EQ(digest_.Wait(), 0ms);
}

TEST_F(NotificationDigestTest, ClearedHitsAreNeverNoticed) {
  digest_.Add(Hits({"a"}));
  ASSERT_TRUE(digest_.TakeDue());
  digest_.Add(Hits({"seen in the window"}));
  digest_.Clear();
  now_ += 5s;
  EXPECT_FALSE(digest_.TakeDue());
  digest_.Add(Hits({"later"}));
  std::optional<Notice> notice = digest_.TakeDue();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->body, "later");
}

}  // namespace
}  // namespace plexaro
