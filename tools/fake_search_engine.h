// A fake search engine for tests and offline runs: answers "/web", "/news" and
// "/weixin" on a loopback port with result pages in the real engine's layouts (those of
// about 2015, or today's), new hits on every poll, and, on request, refusals that hand
// out an SNUID cookie (a page without results, or today's verification page behind a
// redirect) and pages that found nothing. Today's hits lead through "/link" pages to
// small articles the engine serves too.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plexaro {

class FakeSearchEngine {
 public:
  struct Options {
    int newHitsPerPoll = 2;  // hits added on top of a query's list at each poll
    int firstHits = -1;      // the hits of a query's first poll; -1: newHitsPerPoll
    int hitsPerPage = 10;    // at most this many hits (the newest) per page
    bool gbkPages = false;   // GBK with a gb2312 declaration instead of UTF-8
    // Today's layouts: relative "/link?url=" addresses written with "&amp;", web dates in
    // "cite-date", news dates in the "news-from" line, WeChat articles in a "news-list".
    bool todaysLayouts = false;
    // Refusals (BlockNext) are today's: a 302 to "/antispider/?from=…", which serves the
    // verification page; else a page without results that sets the SNUID.
    bool verificationPages = false;
    // Queries (as decoded) that find nothing: the engine's "no results" page.
    std::vector<std::string> queriesWithoutResults;
    // When set, a line per request is appended to this file as it is answered: seconds
    // since the engine started, the path, the decoded query and, tab-separated, the
    // address of every hit the page held ("&amp;" written "&"). Soak runs count from it
    // the hits a client lost or repeated.
    std::string servedLog;
  };
  using Clock = std::chrono::steady_clock;
  struct Request {
    std::string path;
    std::string query;   // the raw query string
    std::string cookie;  // the Cookie header, empty when none
    Clock::time_point arrival;
  };

  FakeSearchEngine();
  explicit FakeSearchEngine(Options options);
  ~FakeSearchEngine();
  FakeSearchEngine(const FakeSearchEngine&) = delete;
  FakeSearchEngine& operator=(const FakeSearchEngine&) = delete;

  // Listens on `host` (port 0: any free port) in a thread of its own; returns the port,
  // or -1 when it cannot listen.
  int Start(const std::string& host = "127.0.0.1", int port = 0);
  void Stop();

  // The next `count` search requests are refused, handing out SNUID `snuid`.
  void BlockNext(int count, const std::string& snuid);
  // The next requests get these bodies as they are, one each (garbage, huge pages...).
  void ServeNext(std::vector<std::string> bodies);
  // Every request so far (search pages, refusals, link pages, articles), in arrival order.
  std::vector<Request> Requests() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace plexaro
