// Fetches of names whose lookup hangs ("*.hang.test", see hanging_resolver.cpp): each must
// end within its time-out, and a stop within a moment, whatever the resolver does. The
// resolver hangs for 30 s, so only a fetch that waited for it fails these bounds.
#include <gtest/gtest.h>
#include <netdb.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/web_search_client.h"
#include "quickread/quick_read_worker.h"
#include "support/temp_dir.h"
#include "web/gbk.h"
#include "web/timed_fetch.h"

namespace plexaro {
namespace {

using Clock = std::chrono::steady_clock;

// Gross failures only: a fetch that ends this long after its time-out waited for DNS.
constexpr double kMarginSeconds = 4;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(HangingDns, OtherNamesStillResolve) {
  addrinfo* found = nullptr;
  ASSERT_EQ(getaddrinfo("127.0.0.1", "80", nullptr, &found), 0);
  freeaddrinfo(found);
}

// Bound: the search fetch's total time (1 s) + 4 s.
TEST(HangingDns, SearchFetchEndsWithinItsTime) {
  std::unique_ptr<SearchClient> client = WebSearchClientFactory(std::chrono::seconds(1))(nullptr);
  auto start = Clock::now();
  EXPECT_EQ(client->Fetch("http://engine.hang.test/web?query=x", "SNUID=1").page, "");
  EXPECT_LT(SecondsSince(start), 1 + kMarginSeconds);
}

// Bound: 0.3 s until the stop + 4 s, though the fetch's own time is 120 s.
TEST(HangingDns, StoppingASearchFetchReturnsAtOnce) {
  std::atomic<bool> stop{false};
  std::unique_ptr<SearchClient> client = WebSearchClientFactory()(&stop);
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.store(true);
  });
  auto start = Clock::now();
  EXPECT_EQ(client->Fetch("http://engine.hang.test/", "").page, "");
  EXPECT_LT(SecondsSince(start), 0.3 + kMarginSeconds);
  stopper.join();
}

// Bound: the fetch's time-out (1 s) + 4 s, the fetch thread joined on the way out.
TEST(HangingDns, TimedFetchGivesTheTimeoutMessageOnTime) {
  auto start = Clock::now();
  EXPECT_EQ(FetchWithTimeout("https://page.hang.test/", 0, {}, {}, {}, {}, 1),
            FetchTimeoutMessage());
  EXPECT_LT(SecondsSince(start), 1 + kMarginSeconds);
}

// Bound: the read's time-out (2 s) + 4 s, for a plain and a secure page.
TEST(HangingDns, QuickReadEndsWithinItsTimeAndCachesNothing) {
  TempDir cache;
  struct Case {
    const char* address;
    Text content;
  } cases[] = {{"http://plain.hang.test/a", QuickReadFailureText()},
               {"https://secure.hang.test/a", FetchTimeoutMessage()}};
  for (const Case& c : cases) {
    std::unique_ptr<QuickReadFetcher> fetcher = MakeTimedNetworkFetcher(nullptr, 2);
    auto start = Clock::now();
    std::optional<QuickReadResult> read =
        RunQuickRead(c.address, cache.path(), *fetcher, [] { return false; });
    EXPECT_LT(SecondsSince(start), 2 + kMarginSeconds) << c.address;
    ASSERT_TRUE(read.has_value()) << c.address;
    EXPECT_EQ(read->content, c.content) << c.address;
    EXPECT_FALSE(read->cached) << c.address;
    EXPECT_NE(read->why.find("time-out"), std::string::npos) << c.address << ": " << read->why;
  }
}

// Bound: --timeout 2 + 4 s for the whole program, run with the hanging resolver preloaded.
TEST(HangingDns, CliReadExitsOnTimeWithTheFailureStatus) {
  TempDir dir;
  std::string command = std::string("LD_PRELOAD=") + PLEXARO_HANGING_RESOLVER +
                        " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" " +
                        PLEXARO_CLI_PATH + " read http://cli.hang.test/ --timeout 2 --dir '" +
                        GbkToUtf8(dir.path()) + "' 2>&1";
  auto start = Clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  int status = pclose(pipe);
  EXPECT_LT(SecondsSince(start), 2 + kMarginSeconds);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << output;
  EXPECT_NE(output.find("读取网页失败"), std::string::npos) << output;
  EXPECT_NE(output.find("time-out"), std::string::npos) << output;
}

}  // namespace
}  // namespace plexaro
