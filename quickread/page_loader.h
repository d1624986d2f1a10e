// The quick-read page fetch: one page, following at most one meta-refresh or script
// redirect of a page without a title, decoded to GBK and passed through FixLinks.
//
// For the quick-read worker thread (it pumps that thread's events while it waits).
// Creates and releases everything it uses within the call.
#pragma once

#include <atomic>
#include <chrono>
#include <string_view>

#include "web/charset.h"
#include "web/text.h"
#include "web/transfer_outcome.h"

namespace plexaro {

// How long FetchPage pauses after a pass that brought no text.
inline constexpr int kEmptyPagePauseMs = 1000;

// Fetches `address` ("https://" with FetchWithTimeout, anything else with a WebRequest)
// in up to two passes and leaves in `address` the last redirect target it found (even a
// target found on the second page, which is not fetched). A redirect target with a scheme
// other than http or https is not taken. Returns the last page fetched after FixLinks
// against `address`; empty when nothing could be fetched, FetchTimeoutMessage() when an
// "https://" fetch ran out of time. When `abortFlag` (owned by the caller) turns true,
// the fetch in progress is given up and the page comes back empty.
Text FetchPage(Text& address, CharsetHint hint = CharsetHint::kDetect, int timeoutSeconds = 60,
               std::string_view cookie = {}, int emptyPagePauseMs = kEmptyPagePauseMs,
               const std::atomic<bool>* abortFlag = nullptr);

// Everything FetchPage can be told besides the address.
struct PageFetchOptions {
  CharsetHint hint = CharsetHint::kDetect;
  int timeoutSeconds = 60;  // of each fetch
  std::string_view cookie{};
  int emptyPagePauseMs = kEmptyPagePauseMs;
  const std::atomic<bool>* abortFlag = nullptr;
  // A fetch that does not bring its page whole counts as one that brought nothing.
  bool wholeBodyOnly = false;
  // Every fetch ends by then, and no pass starts after it.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

struct FetchedPage {
  Text page;                                               // as FetchPage returns it
  TransferOutcome outcome = TransferOutcome::kNoResponse;  // of the last fetch
};

// FetchPage with its options, telling how the last fetch ended.
FetchedPage FetchPage(Text& address, const PageFetchOptions& options);

}  // namespace plexaro
