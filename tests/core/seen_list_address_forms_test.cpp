// Seen lists written before addresses were made absolute hold the addresses as the pages
// wrote them; the hits of the same pages, now with absolute addresses, must not come
// back as new.
#include <gtest/gtest.h>

#include "core/result_parser.h"
#include "core/seen_lists.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

std::vector<HitRecord> HitsOf(const char* fixture, int dataSource, std::string_view pageAddress) {
  ByteSet bytes;
  EXPECT_TRUE(ReadWholeFile(std::string(PLEXARO_FIXTURES "/sogou/") + fixture, bytes));
  Text page = Utf8ToGbk(bytes);
  ResultParser parser(ResultParserOptions{nullptr, Text(pageAddress)});
  MonitorConfig config;
  config.dataSource = dataSource;
  std::vector<HitRecord> hits;
  long count = parser.FindResultBlocks(page);
  for (long k = 1; k <= count; ++k) {
    if (auto hit = parser.ParseHit(k, config, "")) hits.push_back(*hit);
  }
  return hits;
}

SeenLists StoredFrom(const std::vector<HitRecord>& hits) {
  Text addresses, titles;
  for (const HitRecord& hit : hits) {
    addresses += (addresses.empty() ? "" : "\r\n") + hit.address;
    titles += (titles.empty() ? "" : "\r\n") + hit.title;
  }
  return SeenLists::FromStored(addresses, titles);
}

TEST(SeenListAddressForms, OldFormListsKnowTheSameHitsInTheNewForm) {
  std::vector<HitRecord> written = HitsOf("web-2021-results.html", kGeneralWeb, "");
  std::vector<HitRecord> absolute =
      HitsOf("web-2021-results.html", kGeneralWeb, "https://www.sogou.com/web?query=jay");
  ASSERT_EQ(written.size(), 12u);
  ASSERT_EQ(absolute.size(), written.size());
  size_t changed = 0;
  for (size_t i = 0; i < written.size(); ++i) changed += written[i].address != absolute[i].address;
  EXPECT_GT(changed, 5u);  // the forms really differ: relative and "&amp;" addresses

  SeenLists seen = StoredFrom(written);  // as a run before the change left it on disk
  NewHits again = TakeNewHits(seen, absolute);
  EXPECT_TRUE(again.hits.empty()) << again.txtLines;

  // A hit that really is new still comes through.
  std::vector<HitRecord> withNew = absolute;
  withNew.push_back(HitRecord{"fresh", "https://www.sogou.com/link?url=fresh", "[00:00]"});
  NewHits fresh = TakeNewHits(seen, withNew);
  ASSERT_EQ(fresh.hits.size(), 1u);
  EXPECT_EQ(fresh.hits[0].title, "fresh");
}

}  // namespace
}  // namespace plexaro
