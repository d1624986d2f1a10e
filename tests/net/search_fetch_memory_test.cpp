// 200 keywords polling at once, every answer an oversized body: the search fetches of
// 200 worker clients, each on a thread of its own as workers are, must keep the whole
// process under 300 MB resident (a result page is well under 1 MB; the search fetch
// keeps at most 1 MB of one and nothing of a larger one).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/web_search_client.h"
#include "local_server.h"
#include "resident_memory.h"

namespace plexaro {
namespace {

using testing::kMemoryBoundsApply;
using testing::kMiB;
using testing::LocalServer;
using testing::PeakResidentSampler;

constexpr int kKeywords = 200;
constexpr int kFetchesPerKeyword = 3;  // a worker retries a page without results
constexpr size_t kResidentBound = 300 * kMiB;

// Streams a body far beyond any result page to every connection at once, announced
// (32 MB) or not (until the client hangs up).
class OversizedEngine {
 public:
  explicit OversizedEngine(bool announced)
      : server_(
            [this, announced](const std::string&, int socket) {
              static const std::string chunk(size_t{1} << 16, 'z');
              std::string head = announced ? "HTTP/1.1 200 OK\r\nContent-Length: 33554432\r\n\r\n"
                                           : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
              if (!LocalServer::Write(socket, head)) return;
              while (!server_.Stopping() && LocalServer::Write(socket, chunk)) {
              }
            },
            LocalServer::Connections::kConcurrent) {}
  std::string Url() const { return server_.Url("/web?query=x"); }
  size_t Requests() const { return server_.Requests().size(); }

 private:
  LocalServer server_;
};

size_t PeakWhileKeywordsPoll(const OversizedEngine& engine, std::atomic<int>& nonEmpty) {
  SearchClientFactory factory = WebSearchClientFactory(std::chrono::seconds(30));
  PeakResidentSampler sampler;
  std::vector<std::thread> workers;
  for (int k = 0; k < kKeywords; ++k) {
    workers.emplace_back([&] {
      std::unique_ptr<SearchClient> client = factory(nullptr);
      for (int i = 0; i < kFetchesPerKeyword; ++i) {
        if (!client->Fetch(engine.Url(), "SNUID=1").page.empty()) ++nonEmpty;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  return sampler.Peak();
}

TEST(SearchFetchMemory, TwoHundredKeywordsWithOversizedBodiesStayUnder300MB) {
  for (bool announced : {true, false}) {
    OversizedEngine engine(announced);
    std::atomic<int> nonEmpty{0};
    size_t peak = PeakWhileKeywordsPoll(engine, nonEmpty);
    std::printf("announced=%d: peak resident %zu MB over %zu requests\n", int(announced),
                peak / kMiB, engine.Requests());
    EXPECT_EQ(nonEmpty.load(), 0) << "an oversized body is no result page";
    EXPECT_EQ(engine.Requests(), size_t{kKeywords * kFetchesPerKeyword});
    if (kMemoryBoundsApply) {
      EXPECT_LT(peak, kResidentBound) << "announced: " << announced;
    }
  }
}

}  // namespace
}  // namespace plexaro
