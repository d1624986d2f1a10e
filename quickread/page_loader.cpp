/*
 * Fetches one page for quick read in up to two passes. Each pass fetches the current address,
 * follows the search engine's link pages from it, and, when the page has no title, takes a meta
 * refresh or script redirect as the next pass's address. A pass that brings nothing pauses and
 * tries again. One WebRequest and one tag object serve every pass and hop of a call, and the page
 * returned goes through FixLinks against the address left in the caller's variable.
 */
#include "quickread/page_loader.h"

#include "core/tag_object.h"
#include "quickread/link_fixing.h"
#include "quickread/link_page.h"
#include "web/address.h"
#include "web/event_pump.h"
#include "web/markers.h"
#include "web/timed_fetch.h"
#include "web/web_request.h"

namespace plexaro {
namespace {

using Clock = std::chrono::steady_clock;

// The second pass serves either one redirect or one retry after an empty page; a redirect found on
// the second pass updates the address but is not fetched.
constexpr int kPasses = 2;
// Where a script without a title sends the browser, tried in this order.
constexpr std::string_view kScriptTargets[] = {"location.href", "self.location", "top.location"};

// Blanks and one pair of matching quotes around a target, as browsers read
// content="0; URL='next.html'".
Text CleanTarget(std::string_view target) {
  // Example: "  'next.html' " loses its blanks, then its quotes, giving next.html; a lone quote is
  // too short to be a pair and stays.
  target = TrimBlanks(target);
  if (target.size() >= 2 && (target.front() == '\'' || target.front() == '"') &&
      target.back() == target.front()) {
    target = TrimBlanks(target.substr(1, target.size() - 2));
  }
  return Text(target);
}

// A target such as "javascript:go()", "mailto:" or "ftp://" names nothing to fetch.
bool FetchableTarget(std::string_view target) {
  size_t i = 0;
  auto schemeByte = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
  };
  while (i < target.size() && schemeByte(target[i])) ++i;
  // Examples: "next.html" runs to the end and "/a:b" starts with no scheme byte, so both count as
  // relative and are kept; "javascript:go()" stops at ':' with scheme javascript and is refused.
  // An empty target passes too, and stays empty.
  if (i == 0 || i == target.size() || target[i] != ':') return true;  // no scheme: relative
  std::string_view scheme = target.substr(0, i);
  return EqualsIgnoreCase(scheme, "http") || EqualsIgnoreCase(scheme, "https");
}

FetchedPage FetchOnce(WebRequest& request, const Text& address, const PageFetchOptions& o) {
  // The prefix test ignores case, and substr of a shorter address gives the whole of it. Here the
  // body is decoded with the charset hint; on the other path the hint goes to WebRequest as its
  // fetch mode.
  if (EqualsIgnoreCase(std::string_view(address).substr(0, 8), "https://")) {
    TimedFetchResult fetched = FetchWithTimeout(address, TimedFetchOptions{
                                                             .cookie = o.cookie,
                                                             .timeoutSeconds = o.timeoutSeconds,
                                                             .abortFlag = o.abortFlag,
                                                             .wholeBodyOnly = o.wholeBodyOnly,
                                                             .deadline = o.deadline,
                                                         });
    return {DecodeBody(fetched.body, o.hint), fetched.outcome};
  }
  // FetchOptions takes the cookie through a pointer to Text, so the view in the options is copied
  // into this local first.
  Text sentCookie(o.cookie);
  Text page = request.Fetch(address, FetchOptions{.fetchMode = int(o.hint),
                                                  .timeoutSeconds = double(o.timeoutSeconds),
                                                  .cookie = &sentCookie,
                                                  .wholeBodyOnly = o.wholeBodyOnly,
                                                  .deadline = o.deadline});
  return {std::move(page), request.Outcome()};
}

Text MetaRefreshTarget(TagObject& tags, std::string_view page) {
  Text meta = tags.FindElement(page, "meta", {"http-equiv"}, {"Refresh"});
  if (meta.empty()) return {};
  return CleanTarget(TextBetween(TagObject::Attribute(meta, "content"), "URL=", ""));
}

Text ScriptTarget(TagObject& tags, std::string_view page) {
  // Each name in kScriptTargets is read from the script element as if it were an attribute, so
  // location.href='x' yields x; window.navigate is tried only after all three.
  Text script = tags.FindElement(page, "script", {"language"}, {"javascript"});
  if (script.empty()) return {};
  for (std::string_view name : kScriptTargets) {
    Text value = CleanTarget(TagObject::Attribute(script, name));
    if (!value.empty()) return value;
  }
  // The call's argument read as an assignment; blanks inside the parenthesis would
  // otherwise stand between the "=" and the value.
  Text asAssignment = TagObject::NormalizeEquals(ReplaceAll(script, "(", "="));
  return CleanTarget(TagObject::Attribute(asAssignment, "window.navigate"));
}

// Where a page without a title sends the browser; empty when nowhere (or somewhere that
// is not a web page).
Text RedirectTarget(TagObject& tags, std::string_view page) {
  Text target = MetaRefreshTarget(tags, page);
  if (target.empty()) target = ScriptTarget(tags, page);
  return FetchableTarget(target) ? target : Text();
}

// The pause after an empty pass, cut short by the deadline; false when no time is left.
bool PauseUnlessPast(int milliseconds, Clock::time_point deadline) {
  // Example: a 1000 ms pause with 300 ms left waits 300 ms; with nothing left it does not wait and
  // tells the caller to stop.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return false;
  WaitWithEvents(int(std::min<long long>(milliseconds, left.count())));
  return true;
}

}  // namespace

FetchedPage FetchPage(Text& address, const PageFetchOptions& options) {
  WebRequest request;
  request.SetExternalAbort(options.abortFlag);
  QuickReadTagObject tags;
  tags.Init();
  FetchedPage fetched;
  for (int pass = 0; pass < kPasses; ++pass) {
    // Before the first pass, a deadline already past ends the call with an empty page and
    // kTimedOut, without any fetch.
    if (pass == 0 && Clock::now() >= options.deadline) {
      fetched.outcome = TransferOutcome::kTimedOut;
      break;
    }
    fetched = FetchOnce(request, address, options);
    // Each hop overwrites the pass's outcome, so fetched.outcome tells of the last fetch made;
    // with no link page the first fetch's outcome stays.
    fetched.page = FollowLinkPages(address, std::move(fetched.page), [&](const Text& next) {
      FetchedPage hop = FetchOnce(request, next, options);
      fetched.outcome = hop.outcome;
      return std::move(hop.page);
    });
    // An abort returns at once with an empty page, skipping FixLinks.
    if (options.abortFlag && options.abortFlag->load()) return {{}, TransferOutcome::kAborted};
    // An empty pass retries the address FollowLinkPages left, after the pause, unless the deadline
    // has passed.
    if (fetched.page.empty()) {
      if (!PauseUnlessPast(options.emptyPagePauseMs, options.deadline)) break;
      continue;
    }
    if (!TextBetween(fetched.page, "<title>", "</title>").empty()) break;
    Text target = RedirectTarget(tags, fetched.page);
    if (target.empty()) break;
    // Made absolute against the page it came from; after the last pass this address is returned to
    // the caller unfetched.
    address = AbsoluteAddress(address, target);
  }
  fetched.page = FixLinks(address, fetched.page);
  return fetched;
}

// The other options keep their defaults: no deadline, partial bodies accepted; how the fetch ended
// is dropped.
Text FetchPage(Text& address, CharsetHint hint, int timeoutSeconds, std::string_view cookie,
               int emptyPagePauseMs, const std::atomic<bool>* abortFlag) {
  return FetchPage(address, PageFetchOptions{.hint = hint,
                                             .timeoutSeconds = timeoutSeconds,
                                             .cookie = cookie,
                                             .emptyPagePauseMs = emptyPagePauseMs,
                                             .abortFlag = abortFlag})
      .page;
}

}  // namespace plexaro
