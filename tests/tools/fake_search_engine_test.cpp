#include "tools/fake_search_engine.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <thread>

#include "core/result_page_kind.h"
#include "core/result_parser.h"
#include "quickread/link_page.h"
#include "support/temp_dir.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(FakeSearchEngine, AddsNewHitsOnEveryPollAndRecordsRequests) {
  FakeSearchEngine::Options options;
  options.newHitsPerPoll = 3;
  options.hitsPerPage = 4;
  FakeSearchEngine engine(options);
  int port = engine.Start();
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  httplib::Headers cookie = {{"Cookie", "a=1"}};

  auto first = client.Get("/web?query=abc&num=10", cookie);
  ASSERT_TRUE(first);
  EXPECT_EQ(Count(first->body, "<h3"), 3);
  EXPECT_NE(first->body.find("No.3<"), std::string::npos);
  auto second = client.Get("/web?query=abc&num=10");
  ASSERT_TRUE(second);
  EXPECT_EQ(Count(second->body, "<h3"), 4);  // the newest four of six
  EXPECT_NE(second->body.find("No.6<"), std::string::npos);
  EXPECT_EQ(second->body.find("No.2<"), std::string::npos);
  auto wechat = client.Get("/weixin?query=abc&type=2");
  ASSERT_TRUE(wechat);
  EXPECT_EQ(Count(wechat->body, "wx-rb wx-rb3"), 3);
  EXPECT_NE(wechat->body.find("vrTimeHandle552write('"), std::string::npos);

  std::vector<FakeSearchEngine::Request> requests = engine.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/web");
  EXPECT_EQ(requests[0].query, "query=abc&num=10");
  EXPECT_EQ(requests[0].cookie, "a=1");
  EXPECT_EQ(requests[1].cookie, "");
}

// The served log names every hit of every page, as the page links it, so a soak run can
// tell which hits a client lost or repeated; a query's first page may hold more hits.
TEST(FakeSearchEngine, LogsTheHitsItServed) {
  TempDir dir;
  FakeSearchEngine::Options options;
  options.newHitsPerPoll = 1;
  options.firstHits = 2;
  options.todaysLayouts = true;
  options.servedLog = dir.path() + "served.log";
  {
    FakeSearchEngine engine(options);
    int port = engine.Start();
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    ASSERT_TRUE(client.Get("/web?query=q"));
    ASSERT_TRUE(client.Get("/weixin?query=q"));
    ASSERT_TRUE(client.Get("/web?query=q"));
    ASSERT_TRUE(client.Get("/article?id=1"));
  }
  std::ifstream in(options.servedLog);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find('\t')));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(Count(lines[0], "\t/link?url="), 2);  // the first poll's two hits
  EXPECT_NE(lines[0].find("n2&type=1&ie=utf8\t"), std::string::npos);
  EXPECT_EQ(lines[0].substr(0, 8), "\t/web\tq\t");
  EXPECT_EQ(Count(lines[1], "&type=2&ie=utf8"), 2);
  EXPECT_EQ(Count(lines[2], "\t/link?url="), 3);  // one more on the next poll
  EXPECT_EQ(lines[3], "\t/article\t");
}

TEST(FakeSearchEngine, BlockedRequestsHandOutSnuid) {
  FakeSearchEngine engine;
  int port = engine.Start();
  ASSERT_GT(port, 0);
  engine.BlockNext(1, "XYZ");
  httplib::Client client("127.0.0.1", port);
  auto blocked = client.Get("/news?query=q");
  ASSERT_TRUE(blocked);
  EXPECT_EQ(blocked->get_header_value("Set-Cookie"), "SNUID=XYZ; path=/");
  EXPECT_NE(blocked->body.find("SNUID=XYZ;"), std::string::npos);
  EXPECT_EQ(blocked->body.find("class=\"results\""), std::string::npos);
  auto next = client.Get("/news?query=q");
  ASSERT_TRUE(next);
  EXPECT_NE(next->body.find("class=\"results\""), std::string::npos);
}

TEST(FakeSearchEngine, ServesGbkPagesWhenAsked) {
  FakeSearchEngine::Options options;
  options.gbkPages = true;
  FakeSearchEngine engine(options);
  int port = engine.Start();
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  auto page = client.Get("/web?query=%E4%B8%AD%E5%9B%BD");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find(gbk("中国")), std::string::npos);
  EXPECT_NE(page->body.find("charset=gb2312"), std::string::npos);
}

TEST(FakeSearchEngine, TodaysLayoutsReadAsTheParserReadsThem) {
  FakeSearchEngine::Options options;
  options.todaysLayouts = true;
  options.newHitsPerPoll = 2;
  FakeSearchEngine engine(options);
  int port = engine.Start();
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  struct Case {
    const char* path;
    int source;
    const char* marker;  // what only today's layout of that page holds
    const char* time;
  } cases[] = {
      {"/web?query=abc", kGeneralWeb, "class=\"cite-date\"", "2026-12-11"},
      {"/news?query=abc", kNews, "class=\"news-from text-lightgray\"", "2026-12-11"},
      {"/weixin?query=abc&type=2", kWeChat, "<ul class=\"news-list\">", "23:44:25"},
  };
  setenv("TZ", "CST-8", 1);
  tzset();
  for (const Case& c : cases) {
    auto answer = client.Get(c.path);
    ASSERT_TRUE(answer) << c.path;
    EXPECT_NE(answer->body.find(c.marker), std::string::npos) << c.path;
    EXPECT_EQ(answer->body.find("<cite>"), std::string::npos) << c.path;
    EXPECT_EQ(answer->body.find("vrTimeHandle552write"), std::string::npos) << c.path;
    ResultParser parser(ResultParserOptions{nullptr, "http://127.0.0.1:1/web?query=abc"});
    MonitorConfig config;
    config.dataSource = c.source;
    ASSERT_EQ(parser.FindResultBlocks(answer->body), 2) << c.path;
    std::optional<HitRecord> hit = parser.ParseHit(1, config, "");
    ASSERT_TRUE(hit) << c.path;
    EXPECT_TRUE(hit->address.starts_with("http://127.0.0.1:1/link?url=")) << hit->address;
    EXPECT_NE(hit->address.find("&type="), Text::npos) << hit->address;
    EXPECT_TRUE(hit->time.ends_with(c.time)) << c.path << ": " << hit->time;
  }
  unsetenv("TZ");
  tzset();
}

TEST(FakeSearchEngine, LinkAddressesLeadToArticles) {
  FakeSearchEngine::Options options;
  options.todaysLayouts = true;
  FakeSearchEngine engine(options);
  int port = engine.Start();
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  auto link = client.Get("/link?url=123n4&type=1");
  ASSERT_TRUE(link);
  std::string origin = "http://127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(LinkPageTarget(link->body, origin + "/link?url=123n4&type=1"),
            origin + "/article?id=123n4");
  auto article = client.Get("/article?id=123n4");
  ASSERT_TRUE(article);
  EXPECT_NE(article->body.find("<title>Article 123n4</title>"), std::string::npos);
}

TEST(FakeSearchEngine, RefusesWithTheVerificationPageBehindARedirect) {
  FakeSearchEngine::Options options;
  options.verificationPages = true;
  FakeSearchEngine engine(options);
  int port = engine.Start();
  ASSERT_GT(port, 0);
  engine.BlockNext(1, "S1");
  httplib::Client client("127.0.0.1", port);
  auto refused = client.Get("/web?query=a%20b&num=10");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 302);
  // The client hands the Location value back decoded once: the original request.
  EXPECT_EQ(refused->get_header_value("Location"), "/antispider/?from=/web?query=a%20b&num=10");
  auto page = client.Get("/antispider/?from=%2Fweb%3Fquery%3Da%2520b%26num%3D10");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  std::string address = "http://127.0.0.1:" + std::to_string(port) + "/antispider/?from=x";
  EXPECT_TRUE(IsVerificationPage(page->body, address));
  EXPECT_TRUE(IsVerificationPage(page->body, "http://127.0.0.1/web"));  // by its content too
  EXPECT_EQ(ExtractSnuid(page->body), "S1");
  auto next = client.Get("/web?query=a");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
  EXPECT_NE(next->body.find("class=\"results\""), std::string::npos);
}

TEST(FakeSearchEngine, QueriesWithoutResultsGetTheEmptyPage) {
  FakeSearchEngine::Options options;
  options.queriesWithoutResults = {"nothing"};
  options.gbkPages = true;
  FakeSearchEngine engine(options);
  int port = engine.Start();
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  for (const char* path : {"/web?query=nothing", "/news?query=nothing", "/weixin?query=nothing"}) {
    auto page = client.Get(path);
    ASSERT_TRUE(page) << path;
    EXPECT_TRUE(IsNoResultsPage(page->body)) << path;
    EXPECT_FALSE(IsVerificationPage(page->body, "http://127.0.0.1/web")) << path;
    ResultParser parser;
    EXPECT_EQ(parser.FindResultBlocks(page->body), 0) << path;
  }
  auto other = client.Get("/web?query=something");
  ASSERT_TRUE(other);
  EXPECT_FALSE(IsNoResultsPage(other->body));
}

TEST(FakeSearchEngine, RecordsArrivalTimesInOrder) {
  FakeSearchEngine engine;
  int port = engine.Start();
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  auto before = FakeSearchEngine::Clock::now();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(client.Get("/web?query=t"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<FakeSearchEngine::Request> requests = engine.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_GE(requests[0].arrival, before);
  EXPECT_GE(requests[1].arrival - requests[0].arrival, std::chrono::milliseconds(20));
  EXPECT_GE(requests[2].arrival - requests[1].arrival, std::chrono::milliseconds(20));
  EXPECT_LE(requests[2].arrival, FakeSearchEngine::Clock::now());
}

}  // namespace
}  // namespace plexaro
