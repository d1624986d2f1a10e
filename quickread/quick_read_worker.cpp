/*
 * Runs one quick read off the UI thread. The fetcher brings the page with retries, a site rule
 * chosen from the host or from forum signs in the page tells BodyExtractor where the body is, and
 * the result is written to a cache file named by the address's checksum. NetworkFetcher sends
 * FetchPage through the page loader, with its redirects and link pages, and Fetch through a bare
 * WebRequest; both are bounded by one deadline fixed when the fetcher is made.
 */
#include "quickread/quick_read_worker.h"

#include <chrono>
#include <thread>

#include "quickread/page_loader.h"
#include "web/address.h"
#include "web/files.h"
#include "web/gbk.h"
#include "web/markers.h"
#include "web/timed_fetch.h"
#include "web/web_request.h"

namespace plexaro {
namespace {

constexpr int kFetchAttempts = 3;

class NetworkFetcher final : public QuickReadFetcher {
 public:
  NetworkFetcher(const std::atomic<bool>* abortFlag, int timeoutSeconds)
      : abortFlag_(abortFlag),
        timeoutSeconds_(timeoutSeconds),
        deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds)) {
    request_.SetExternalAbort(abortFlag);
  }
  Text FetchPage(Text& address) override {
    FetchedPage fetched = plexaro::FetchPage(address, PageFetchOptions{
                                                          .timeoutSeconds = timeoutSeconds_,
                                                          .abortFlag = abortFlag_,
                                                          .wholeBodyOnly = true,
                                                          .deadline = deadline_,
                                                      });
    outcome_ = fetched.outcome;
    return std::move(fetched.page);
  }
  Text Fetch(const Text& address) override {
    // Follows no link page or redirect, passes no charset hint or cookie, and leaves the address
    // as given.
    Text page = request_.Fetch(address, FetchOptions{.wholeBodyOnly = true, .deadline = deadline_});
    outcome_ = request_.Outcome();
    return page;
  }
  TransferOutcome LastOutcome() const override { return outcome_; }

 private:
  const std::atomic<bool>* abortFlag_;
  const int timeoutSeconds_;
  const std::chrono::steady_clock::time_point deadline_;
  WebRequest request_;
  TransferOutcome outcome_ = TransferOutcome::kNoResponse;
};

// Another attempt can only help a page that did not come, came empty or broke off.
bool WorthRetrying(TransferOutcome outcome) {
  // kComplete reaches this test only with an empty page, since a complete non-empty page ends the
  // attempts first; kTimedOut and other outcomes stop the retries.
  return outcome == TransferOutcome::kComplete || outcome == TransferOutcome::kNoResponse ||
         outcome == TransferOutcome::kCutShort;
}

std::string WhyNotRead(TransferOutcome outcome) {
  return outcome == TransferOutcome::kComplete ? "the page came back empty"
                                               : DescribeOutcome(outcome);
}

struct MarkerRule {
  const char* host;
  ExtractMode mode;
  const char* markers;
};

// The services whose pages have a known body element.
const MarkerRule kServiceRules[] = {
    {"tieba.baidu.com", ExtractMode::MarkerAll, "<div class=\"d_post_content j_d_post_content \">"},
    {"bbs.tianya.cn", ExtractMode::MarkerAll,
     "<div class=\"bbs-content clearfix\">|<div class=\"bbs-content\">"},
    {"zhidao.baidu.com", ExtractMode::MarkerAll,
     "<pre accuse=\"qContent\">|<pre accuse=\"aContent\">"},
    {"jingyan.baidu.com", ExtractMode::MarkerFirst, "<div class=\"exp-content format-exp\">"},
    {"wenwen.sogou.com", ExtractMode::MarkerAll, "<div class=\"question-con\">|<pre>"},
};

// Signs of forum software, written with "''" for a double quote.
constexpr std::string_view kDiscuzSign = "<div id=''discuz_tips''";
constexpr std::string_view kPhpWindSigns =
    "<a href=''http://www.phpwind.net/'' target=''_blank'' class=''s4''>"
    "|http://init.phpwind.net/init.php?sitehash="
    "|<a href=''http://www.phpwind.net/'' target=''_blank''><span class=''b s2''>";

bool HasAnySign(std::string_view page, std::string_view signs) {
  for (const Text& sign : SplitText(signs, "|")) {
    // FindText counts positions from 1, so any value above zero is a hit; the search ignores case.
    if (FindText(page, PairsToQuotes(sign), 1, Case::kIgnore) > 0) return true;
  }
  return false;
}

Text Extract(BodyExtractor& extractor, const Text& page, const SiteRule& rule) {
  return extractor.Extract(page, rule.mode, rule.markers);
}

}  // namespace

std::unique_ptr<QuickReadFetcher> MakeTimedNetworkFetcher(const std::atomic<bool>* abortFlag,
                                                          int timeoutSeconds) {
  return std::make_unique<NetworkFetcher>(abortFlag, timeoutSeconds);
}

std::unique_ptr<QuickReadFetcher> MakeNetworkFetcher(const std::atomic<bool>* abortFlag) {
  return MakeTimedNetworkFetcher(abortFlag, kQuickReadTimeoutSeconds);
}

const Text& QuickReadFailureText() {
  return gbk("<h3>读取网页失败..请打开原网页查看</h3>");
}

Text QuickReadCachePath(const Text& cacheDirectory, std::string_view address) {
  // The directory is joined as given, so it must end with a separator; the name depends only on
  // the address, so the controller finds what the worker wrote.
  return cacheDirectory + AddressChecksum(address) + ".html";
}

SiteRule ChooseSiteRule(std::string_view host, std::string_view page) {
  for (const MarkerRule& rule : kServiceRules) {
    // Hosts are compared exactly, so the caller lowercases them; a listed host wins over any forum
    // sign, and Discuz is checked before PhpWind.
    if (host == rule.host) return SiteRule{rule.mode, rule.markers};
  }
  if (HasAnySign(page, kDiscuzSign)) return SiteRule{ExtractMode::MarkerAll, "<td class=\"t_f\">"};
  if (HasAnySign(page, kPhpWindSigns)) {
    return SiteRule{ExtractMode::MarkerAll, "<div class=\"tpc_content\">"};
  }
  return SiteRule{};
}

std::optional<QuickReadResult> RunQuickRead(Text address, const Text& cacheDirectory,
                                            QuickReadFetcher& fetcher,
                                            const std::function<bool()>& superseded,
                                            const QuickReadOptions& options) {
  // Taken before fetching: FetchPage may change address to a redirect target, but the cache stays
  // keyed by the address asked for.
  const Text cachePath = QuickReadCachePath(cacheDirectory, address);
  Text page;
  TransferOutcome outcome = TransferOutcome::kNoResponse;
  for (int attempt = 0; attempt < kFetchAttempts; ++attempt) {
    page = fetcher.FetchPage(address);
    outcome = fetcher.LastOutcome();
    // A time-out message is no page: showing it is right, keeping it forever is not.
    if (page == FetchTimeoutMessage()) {
      // Returned at once without a retry, with false as for every result not written to the cache.
      return QuickReadResult{page, false, DescribeOutcome(TransferOutcome::kTimedOut)};
    }
    if (!page.empty() && outcome == TransferOutcome::kComplete) break;
    // Anything short of a complete, non-empty page is dropped, so a partial body is never
    // extracted or cached.
    page.clear();
    if (superseded()) return std::nullopt;
    if (!WorthRetrying(outcome)) break;
    std::this_thread::sleep_for(options.retryPause);
  }
  // Example: three complete but empty attempts end here with the failure page and "the page came
  // back empty".
  if (page.empty()) return QuickReadResult{QuickReadFailureText(), false, WhyNotRead(outcome)};
  BodyExtractor extractor;
  extractor.Prepare();
  // The host comes from address as FetchPage left it, so a redirect's host picks the rule.
  SiteRule rule = ChooseSiteRule(AsciiLowerText(HostOfAddress(address)), page);
  Text content = Extract(extractor, page, rule);
  // Only the plain density rule gets a second chance: a fresh fetch of the same address read by
  // GroupDensity, an incomplete fetch being read as empty.
  bool density = rule.mode == ExtractMode::BlockDensity && rule.markers.empty();
  if (density && content.empty()) {
    Text second = fetcher.Fetch(address);
    if (fetcher.LastOutcome() != TransferOutcome::kComplete) second.clear();
    content = extractor.Extract(second, ExtractMode::GroupDensity);
  }
  // When nothing is extracted, the whole page is shown and cached instead.
  if (content.empty()) content = std::move(page);
  MakeDirectories(cachePath);
  WriteWholeFile(cachePath, content);
  return QuickReadResult{std::move(content), true, {}};
}

std::optional<Text> RunQuickReadWorker(Text address, const Text& cacheDirectory,
                                       QuickReadFetcher& fetcher,
                                       const std::function<bool()>& superseded,
                                       const QuickReadOptions& options) {
  std::optional<QuickReadResult> result =
      RunQuickRead(std::move(address), cacheDirectory, fetcher, superseded, options);
  if (!result) return std::nullopt;
  return std::move(result->content);
}

}  // namespace plexaro
