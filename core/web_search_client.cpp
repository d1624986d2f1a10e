#include "core/web_search_client.h"

#include "web/web_request.h"

namespace plexaro {
namespace {

// A result page is well under 1 MB; anything much larger is not one, and 200 workers
// must not each hold tens of megabytes of it.
constexpr size_t kMaxResultPageBytes = size_t{2} << 20;

class WebSearchClient final : public SearchClient {
 public:
  WebSearchClient(const std::atomic<bool>* abortFlag, std::chrono::milliseconds totalTime)
      : totalTime_(totalTime) {
    request_.SetExternalAbort(abortFlag);
  }
  void Reset() override { request_.Reset(); }
  Text Fetch(const Text& address, const Text& cookie) override {
    Text cookieText = cookie;
    return request_.Fetch(address, FetchOptions{.cookie = &cookieText,
                                                .maxBodyBytes = kMaxResultPageBytes,
                                                .wholeBodyOnly = true,
                                                .deadline = Clock::now() + totalTime_});
  }

 private:
  using Clock = std::chrono::steady_clock;
  const std::chrono::milliseconds totalTime_;
  WebRequest request_;
};

}  // namespace

SearchClientFactory WebSearchClientFactory(std::chrono::milliseconds totalTime) {
  return [totalTime](const std::atomic<bool>* abortFlag) -> std::unique_ptr<SearchClient> {
    return std::make_unique<WebSearchClient>(abortFlag, totalTime);
  };
}

}  // namespace plexaro
