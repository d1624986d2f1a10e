#include "core/web_search_client.h"

#include "web/web_request.h"

namespace plexaro {
namespace {

// A result page is under 1 MB (the engine's run to a few hundred KB); anything larger is
// not one. The limit also bounds memory: 200 workers answered at once with endless
// bodies hold at most 200 MB between them.
constexpr size_t kMaxResultPageBytes = size_t{1} << 20;

class WebSearchClient final : public SearchClient {
 public:
  WebSearchClient(const std::atomic<bool>* abortFlag, std::chrono::milliseconds totalTime)
      : totalTime_(totalTime) {
    request_.SetExternalAbort(abortFlag);
  }
  void Reset() override { request_.Reset(); }
  SearchResponse Fetch(const Text& address, const Text& cookie) override {
    Text cookieText = cookie;
    SearchResponse response;
    response.page = request_.Fetch(address, FetchOptions{.cookie = &cookieText,
                                                         .maxBodyBytes = kMaxResultPageBytes,
                                                         .wholeBodyOnly = true,
                                                         .deadline = Clock::now() + totalTime_});
    response.finalAddress = request_.FinalAddress();
    return response;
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
