#include "core/result_parser.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

MonitorConfig Source(int dataSource, bool inTitle = false, bool complete = false) {
  MonitorConfig config;
  config.dataSource = dataSource;
  config.keywordInTitle = inTitle;
  config.completeMatch = complete;
  return config;
}

Text Block(const char* cls, const char* title, const char* cite = "example.com 2024-1-2") {
  return std::string("<div class=\"") + cls + "\"><h3><a href=\"http://x/" + title + "\">" + title +
         "</a></h3><cite>" + cite + "</cite></div>\n";
}

std::vector<HitRecord> ParseAll(ResultParser& parser, const Text& page, const MonitorConfig& config,
                                std::string_view keyword = "") {
  std::vector<HitRecord> hits;
  long count = parser.FindResultBlocks(page);
  for (long k = 1; k <= count; ++k) {
    if (auto hit = parser.ParseHit(k, config, keyword)) hits.push_back(*hit);
  }
  return hits;
}

TEST(ResultParser, ReadsARealResultPage) {
  ByteSet page;
  ASSERT_TRUE(ReadWholeFile(PLEXARO_FIXTURES "/sogou/web-2021-results.html", page));
  ResultParser parser;
  std::vector<HitRecord> hits = ParseAll(parser, Utf8ToGbk(page), Source(kGeneralWeb));
  EXPECT_EQ(parser.ElementCount(), 15);  // 11 "vrwrap" and 4 "rb" blocks
  ASSERT_EQ(hits.size(), 12u);           // three blocks have no title link
  EXPECT_EQ(hits[0].title, gbk("周杰伦为什么叫jay 其中含义竟如此的简单_尚之潮"));
  EXPECT_EQ(
      hits[0].address,
      "/link?url=DSOYnZeCC_rwwlqw5z9AL2ZJC94Zz5sJ9wuX43RI4h9YZBjuvLfgtBh4hO-n6v0hIeZ8aQ291kY.");
  EXPECT_TRUE(std::regex_match(hits[0].time, std::regex("\\[\\d\\d:\\d\\d\\]2018-3-4")))
      << hits[0].time;
  // An href is kept as the page wrote it, entities and all.
  EXPECT_NE(hits[3].address.find("#type=soso&amp;p="), Text::npos);
}

TEST(ResultParser, CollectsTheThreeBlockClassesInDocumentOrder) {
  Text page = "<div class=\"results\">" + Block("vrwrap", "a") + Block("rb", "b") +
              Block("vrwrap other", "skipped") + Block("wx-rb wx-rb3", "c") + Block("VRWRAP", "d") +
              "</div>" + Block("vrwrap", "outside");
  ResultParser parser;
  std::vector<HitRecord> hits = ParseAll(parser, page, Source(kNews));
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[0].title, "a");
  EXPECT_EQ(hits[1].title, "b");
  EXPECT_EQ(hits[2].title, "c");
  EXPECT_EQ(hits[3].title, "d");
  EXPECT_EQ(hits[0].time, "2024-1-2");  // news shows the date alone
}

TEST(ResultParser, PagesWithoutResultsGiveNoBlocks) {
  ResultParser parser;
  EXPECT_GT(parser.FindResultBlocks("<div class=\"results\">" + Block("rb", "a") + "</div>"), 0);
  EXPECT_EQ(parser.FindResultBlocks("<html>blocked</html>"), 0);
  EXPECT_EQ(parser.ElementCount(), 0);
  EXPECT_EQ(parser.FindResultBlocks(""), 0);
  EXPECT_EQ(parser.FindResultBlocks("<div class=\"results\"></div>"), 0);
}

TEST(ResultParser, CleansTitlesToOneLineOfPlainText) {
  Text page =
      "<div class=\"results\"><div class=\"rb\"><h3><a href=\"u\">\r\n  <em>Big</em> &amp;"
      " Small\r\n \t news &lt;1&gt;  \r\n</a></h3></div></div>";
  ResultParser parser;
  std::vector<HitRecord> hits = ParseAll(parser, page, Source(kNews));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].title, "Big & Smallnews <1>");
  EXPECT_EQ(hits[0].time, "");
}

TEST(ResultParser, CompleteMatchDropsTitlesWithoutTheWholeKeyword) {
  Text page =
      "<div class=\"results\">" + Block("rb", "Foo Bar") + Block("rb", "Foo Baz") + "</div>";
  ResultParser parser;
  EXPECT_EQ(ParseAll(parser, page, Source(kNews, true, true), "foo bar").size(), 1u);
  EXPECT_EQ(ParseAll(parser, page, Source(kNews, true, false), "foo bar").size(), 2u);
  EXPECT_EQ(ParseAll(parser, page, Source(kNews, false, true), "foo bar").size(), 2u);
}

TEST(ResultParser, WebAndForumPrefixTheCurrentHourAndMinute) {
  Text page = "<div class=\"results\">" + Block("rb", "t", "www.example.com 2024-1-2") + "</div>";
  ResultParser parser;
  for (int source : {kGeneralWeb, kForum}) {
    std::vector<HitRecord> hits = ParseAll(parser, page, Source(source));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_TRUE(std::regex_match(hits[0].time, std::regex("\\[\\d\\d:\\d\\d\\]2024-1-2")))
        << hits[0].time;
  }
}

TEST(ResultParser, WeChatTimesComeFromTheScriptTimestamp) {
  setenv("TZ", "CST-8", 1);
  tzset();
  auto page = [](const char* stamp) {
    return std::string(
               "<div class=\"results\"><div class=\"wx-rb wx-rb3\"><h4><a href=\"w\">W</a>"
               "</h4><div class=\"s-p\">acct<script>vrTimeHandle552write('") +
           stamp + "')</script></div></div></div>";
  };
  ResultParser parser;
  struct Case {
    const char* stamp;
    const char* time;
  };
  const Case cases[] = {{"1417016545", "23:42:25"}, {"1417016545000", "23:42:25"}, {"", ""}};
  for (const auto& c : cases) {
    std::vector<HitRecord> hits = ParseAll(parser, page(c.stamp), Source(kWeChat));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].title, "W");
    EXPECT_EQ(hits[0].time, c.time) << c.stamp;
  }
  unsetenv("TZ");
  tzset();
}

// Blocks of today's layouts, each as its rule reads it.
struct LayoutCase {
  const char* name;
  int source;
  const char* page;  // UTF-8
  const char* title;
  const char* address;
  const char* time;  // web and forum: after the bracketed hour and minute
};

constexpr const char* kPageAddress = "https://www.sogou.com/web?query=q";

const LayoutCase kLayoutCases[] = {
    {"wechat list, timeConvert", kWeChat,
     "<ul class=\"news-list\"><li id=\"b0\"><div class=\"txt-box\"><h3><a "
     "href=\"/link?url=AB&amp;type=2&amp;query=x\">标题<em><!--red_beg-->词<!--red_end--></em></a>"
     "</h3><div class=\"s-p\"><span class=\"all-time-y2\">公众号</span><span class=\"s2\"><script>"
     "document.write(timeConvert('1769383849'))</script></span></div></div></li></ul>",
     "标题词", "https://www.sogou.com/link?url=AB&type=2&query=x", "07:30:49"},
    {"wechat list, attribute t", kWeChat,
     "<ul class=\"news-list\"><li><h3><a href=\"//mp.x/s?a=1\">A</a></h3>"
     "<div class=\"s-p\" t=\"1417016545\">acct</div></li></ul>",
     "A", "https://mp.x/s?a=1", "23:42:25"},
    {"wechat list, h4 first", kWeChat,
     "<ul class=\"news-list\"><li><h4><a href=\"h4\">Four</a></h4><h3><a href=\"h3\">Three</a>"
     "</h3></li></ul>",
     "Four", "https://www.sogou.com/h4", ""},
    {"wechat list, old script call first", kWeChat,
     "<ul class=\"news-list\"><li><h3><a href=\"w\">W</a></h3><div class=\"s-p\" t=\"1\">"
     "<script>vrTimeHandle552write('1417016545')</script>timeConvert('2')</div></li></ul>",
     "W", "https://www.sogou.com/w", "23:42:25"},
    {"web since 2022: cite-date", kGeneralWeb,
     "<div class=\"results\"><div class=\"vrwrap\"><h3><a href=\"/link?url=C\">C</a></h3>"
     "<span class=\"cite-date\">-&nbsp;1天前</span></div></div>",
     "C", "https://www.sogou.com/link?url=C", "1天前"},
    {"news since 2020: news-from", kNews,
     "<div class=\"results\"><div class=\"vrwrap\"><h3><a href=\"/link?url=N\">N</a></h3>"
     "<p class=\"news-from text-lightgray\"><span>新华网</span><span>3天前</span></p></div></div>",
     "N", "https://www.sogou.com/link?url=N", "3天前"},
    {"forum: cite without a blank, then cite-date", kForum,
     "<div class=\"results\"><div class=\"rb\"><h3><a href=\"a\">F</a></h3><cite>host</cite>"
     "<span class=\"cite-date\">2026-1-2</span></div></div>",
     "F", "https://www.sogou.com/a", ""},
    {"cite wins over the later layouts", kNews,
     "<div class=\"results\"><div class=\"rb\"><h3><a href=\"http://abs/x\">G</a></h3><cite>h "
     "2024-1-2</cite><span class=\"cite-date\">- 1天前</span></div></div>",
     "G", "http://abs/x", "2024-1-2"},
};

TEST(ResultParser, ReadsTodaysLayouts) {
  setenv("TZ", "CST-8", 1);
  tzset();
  ResultParserOptions options;
  options.pageAddress = kPageAddress;
  ResultParser parser(options);
  for (const LayoutCase& c : kLayoutCases) {
    std::vector<HitRecord> hits = ParseAll(parser, Utf8ToGbk(c.page), Source(c.source));
    ASSERT_EQ(hits.size(), 1u) << c.name;
    EXPECT_EQ(hits[0].title, Utf8ToGbk(c.title)) << c.name;
    EXPECT_EQ(hits[0].address, c.address) << c.name;
    Text time = hits[0].time;
    if (c.source == kGeneralWeb || c.source == kForum) {
      EXPECT_TRUE(std::regex_search(time, std::regex("^\\[\\d\\d:\\d\\d\\]"))) << c.name;
      time = time.substr(std::min<size_t>(time.size(), 7));
    }
    EXPECT_EQ(time, Utf8ToGbk(c.time)) << c.name;
  }
  unsetenv("TZ");
  tzset();
}

TEST(ResultParser, OnlyTheFirstNewsListAndOnlyWithoutOldBlocks) {
  Text lists =
      "<ul class=\"news-list\"><li><h3><a href=\"1\">one</a></h3></li><li><h3><a href=\"2\">two"
      "</a></h3></li></ul><ul class=\"news-list\"><li><h3><a href=\"3\">three</a></h3></li></ul>";
  ResultParser parser;
  std::vector<HitRecord> hits = ParseAll(parser, lists, Source(kWeChat));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1].title, "two");
  EXPECT_EQ(hits[1].address, "2");  // no page address: as written
  Text both = "<div class=\"results\">" + Block("wx-rb wx-rb3", "old") + "</div>" + lists;
  EXPECT_EQ(parser.FindResultBlocks(both), 1);
  // The old layout keeps its h4 rule: an h3 there is no title.
  Text oldWithH3 =
      "<div class=\"results\"><div class=\"wx-rb wx-rb3\"><h3><a href=\"x\">X</a></h3>"
      "</div></div>";
  EXPECT_TRUE(ParseAll(parser, oldWithH3, Source(kWeChat)).empty());
}

TEST(ResultParser, AddressesAreDecodedAndResolvedAgainstThePageAddress) {
  struct Case {
    const char* pageAddress;
    const char* href;
    const char* address;
  } cases[] = {
      {"https://www.sogou.com/web?query=q", "/link?url=X&amp;p=1",
       "https://www.sogou.com/link?url=X&p=1"},
      {"http://news.sogou.com/news?a=b", "//h/p", "http://h/p"},
      {"http://h:81/a/b/c", "../d?x=&#49;", "http://h:81/a/d?x=1"},
      {"http://h/", "HTTP://Other/./x", "HTTP://Other/x"},
      {"", "/link?url=X&amp;p=1", "/link?url=X&amp;p=1"},
  };
  for (const Case& c : cases) {
    ResultParser parser;
    parser.SetPageAddress(c.pageAddress);
    Text page = std::string("<div class=\"results\"><div class=\"rb\"><h3><a href=\"") + c.href +
                "\">t</a></h3></div></div>";
    std::vector<HitRecord> hits = ParseAll(parser, page, Source(kNews));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].address, c.address) << c.href;
  }
  // A link without href keeps its empty address.
  ResultParser parser(ResultParserOptions{nullptr, "http://h/"});
  std::vector<HitRecord> bare =
      ParseAll(parser, "<div class=\"results\"><div class=\"rb\"><h3><a>t</a></h3></div></div>",
               Source(kNews));
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].address, "");
}

TEST(ResultParser, NowComesFromTheGivenClock) {
  setenv("TZ", "UTC0", 1);
  tzset();
  ResultParserOptions options;
  options.now = [] { return std::time_t(9 * 3600 + 5 * 60); };  // 1970-01-01 09:05 UTC
  ResultParser parser(options);
  Text page = "<div class=\"results\">" + Block("rb", "t", "h 2024-1-2") + "</div>";
  std::vector<HitRecord> hits = ParseAll(parser, page, Source(kForum));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].time, "[09:05]2024-1-2");
  unsetenv("TZ");
  tzset();
}

TEST(ResultParser, ReadsTheRealWeChatListPage) {
  setenv("TZ", "CST-8", 1);
  tzset();
  ByteSet page;
  ASSERT_TRUE(ReadWholeFile(PLEXARO_FIXTURES "/sogou/weixin-2017-articles.html", page));
  ResultParser parser(ResultParserOptions{nullptr, "http://weixin.sogou.com/weixin?type=2"});
  std::vector<HitRecord> hits = ParseAll(parser, Utf8ToGbk(page), Source(kWeChat));
  ASSERT_EQ(hits.size(), 10u);
  EXPECT_EQ(hits[0].title, gbk("高考有多重要,为什么要重视高考?丨微观点"));
  EXPECT_TRUE(hits[0].address.starts_with(
      "http://mp.weixin.qq.com/s?src=3&timestamp=1500052504&ver=1&signature=VqOGyWi-"))
      << hits[0].address;
  EXPECT_EQ(hits[0].address.find("&amp;"), Text::npos);
  EXPECT_EQ(hits[0].time, "19:35:51");  // 1498908951
  EXPECT_EQ(hits[3].title, gbk("刚刚,高考“满分”诞生了!(附各省高考分数线)"));
  EXPECT_EQ(hits[9].title, gbk("高考填志愿,如何选专业?学长学姐有话说"));
  unsetenv("TZ");
  tzset();
}

TEST(ResultParser, ReadsTheRealWebPageWithAbsoluteAddresses) {
  ByteSet page;
  ASSERT_TRUE(ReadWholeFile(PLEXARO_FIXTURES "/sogou/web-2021-results.html", page));
  ResultParser plain;
  std::vector<HitRecord> written = ParseAll(plain, Utf8ToGbk(page), Source(kGeneralWeb));
  ResultParser parser(ResultParserOptions{nullptr, "https://www.sogou.com/web?query=jay"});
  std::vector<HitRecord> hits = ParseAll(parser, Utf8ToGbk(page), Source(kGeneralWeb));
  ASSERT_EQ(hits.size(), written.size());
  EXPECT_EQ(
      hits[0].address,
      "https://www.sogou.com/link?url=DSOYnZeCC_rwwlqw5z9AL2ZJC94Zz5sJ9wuX43RI4h9YZBjuvLfgtBh4hO-"
      "n6v0hIeZ8aQ291kY.");
  for (size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(hits[i].title, written[i].title);
    EXPECT_EQ(hits[i].time.substr(7), written[i].time.substr(7));
    EXPECT_TRUE(hits[i].address.starts_with("http")) << hits[i].address;
    EXPECT_EQ(hits[i].address.find("&amp;"), Text::npos) << hits[i].address;
  }
}

// Every parser shares the compiled text cleaners; parsers on many threads, each
// starting new cycles, must cut the page exactly as a lone parser does.
TEST(ResultParser, ParsersOnManyThreadsCutThePageAlike) {
  ByteSet bytes;
  ASSERT_TRUE(ReadWholeFile(PLEXARO_FIXTURES "/sogou/web-2021-results.html", bytes));
  const Text page = Utf8ToGbk(bytes);
  auto fixedNow = [] { return std::time_t(1700000000); };
  ResultParser lone(ResultParserOptions{fixedNow, {}});
  const std::vector<HitRecord> expected = ParseAll(lone, page, Source(kGeneralWeb));
  ASSERT_EQ(expected.size(), 12u);
  constexpr int kThreads = 8;
  std::vector<std::vector<HitRecord>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ResultParser parser(ResultParserOptions{fixedNow, {}});
      for (int cycle = 0; cycle < 5; ++cycle) {
        parser.PrepareCycle();
        results[t] = ParseAll(parser, page, Source(kGeneralWeb));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::vector<HitRecord>& hits : results) EXPECT_TRUE(hits == expected);
}

TEST(ExtractSnuid, TakesTheValueUpToTheSemicolon) {
  EXPECT_EQ(ExtractSnuid("document.cookie=\"snuid=ABC123; path=/\""), "ABC123");
  EXPECT_EQ(ExtractSnuid("SNUID=XYZ"), "");
  EXPECT_EQ(ExtractSnuid(""), "");
}

}  // namespace
}  // namespace plexaro
