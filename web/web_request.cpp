/*
 * WebRequest drives one libcurl transfer, held in a CurlTransfer, through Open, SetRequestHeader
 * and SetCredentials, then Send, then WaitForResponse, and reads the answer from the transfer's
 * status line, header text and body. Per-request state lives in request_, which every Open resets,
 * so headers and credentials must follow Open. Proxy, time-outs and redirect following live in
 * settings_ and carry over to later requests until Recreate. Send applies everything, the handle's
 * cookie store included, just before starting. Fetch chains all steps through SendComposite, and
 * ExpectRedirect makes one request with redirects off to read its Location header.
 */
#include "web/web_request.h"

#include <algorithm>
#include <chrono>

#include "web/charset.h"
#include "web/curl_transfer.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

// Sent as the User-Agent only by the legacy redirect probe; the Accept, Accept-Language and
// Connection values below go with every redirect probe that sends headers.
constexpr std::string_view kOldAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";
constexpr std::string_view kOldAccept =
    "image/gif, image/x-xbitmap, image/jpeg, imagepeg, application/x-shockwave-flash, "
    "application/x-silverlight, */*";
constexpr std::string_view kAcceptLanguage = "zh-cn";
constexpr std::string_view kKeepAlive = "Keep-Alive";
// Milliseconds for resolve, connect, send and receive; through ApplyTimeouts they give 20000 ms to
// connect, 120 s idle and 200000 ms in all (10000+10000+60000+120000).
constexpr RequestTimeouts kFetchTimeouts{10000, 10000, 60000, 120000};
// Through ApplyTimeouts: 10000 ms to connect, 10 s idle, 25000 ms in all, matching
// kRedirectWaitSeconds.
constexpr RequestTimeouts kRedirectTimeouts{5000, 5000, 10000, 5000};
constexpr double kFetchWaitSeconds = 120;
constexpr double kRedirectWaitSeconds = 25;
constexpr long kMaxTimeoutMilliseconds = 24L * 3600 * 1000;

Text WithScheme(std::string_view address) {
  if (StartsWithIgnoreCase(address, "http://") || StartsWithIgnoreCase(address, "https://")) {
    return Text(address);
  }
  return "http://" + Text(address);
}

long Clamped(long milliseconds) {
  return std::clamp(milliseconds, 0L, kMaxTimeoutMilliseconds);
}

// Resolve and connect bound the connection; send and receive bound any silence after
// it (less than a byte per second for that long); their sum bounds the whole request,
// so a peer that trickles a byte at a time cannot hold a synchronous request forever.
// Only when all four are 0 is there no bound, as the caller then asked. A deadline,
// when given, ends the request by then whatever the four allow.
void ApplyTimeouts(CURL* easy, const RequestTimeouts& timeouts,
                   std::optional<CurlTransfer::Clock::time_point> deadline) {
  long connect = Clamped(timeouts.resolve) + Clamped(timeouts.connect);
  long send = Clamped(timeouts.send), receive = Clamped(timeouts.receive);
  // Rounded up to whole seconds for curl's low-speed check: 1500 ms gives 2 s and 1 ms gives 1 s,
  // so only a send and receive of 0 switch the check off.
  long idleSeconds = (std::max(send, receive) + 999) / 1000;
  long total = connect + send + receive;
  if (deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline -
                                                                      CurlTransfer::Clock::now());
    // At least 1 ms even when the deadline has passed, since a whole-request limit of 0 means no
    // limit to curl.
    long limit = long(std::clamp<long long>(left.count(), 1, kMaxTimeoutMilliseconds));
    // A total of 0 takes the deadline alone; otherwise the sooner of the two wins.
    total = total > 0 ? std::min(total, limit) : limit;
  }
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connect);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, idleSeconds > 0 ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, idleSeconds);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, total);
}

// An empty text unsets the curl option, so a user or bypass list from an earlier request on the
// same handle does not stay in force.
const char* OrNull(const Text& text) {
  return text.empty() ? nullptr : text.c_str();
}

// The charset named in a "Content-Type" value, without quotes; empty when none.
Text ContentTypeCharset(std::string_view contentType) {
  long at = FindText(contentType, "charset=", 1, Case::kIgnore);
  if (at < 0) return {};
  // FindText positions are taken as counting from 1, hence the -1; the 8 skips "charset=". For
  // text/html; Charset="utf-8"; x=1 the rest is cut at ";" and freed of its quotes to utf-8.
  std::string_view rest = contentType.substr(size_t(at) - 1 + 8);
  rest = TrimBlanks(rest.substr(0, std::min(rest.size(), rest.find(';'))));
  while (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == '"' || rest.back() == '\'')) rest.remove_suffix(1);
  return Text(rest);
}

// Domain, path and name of a cookie-file line: what makes a cookie another one.
Text CookieKey(std::string_view line) {
  std::vector<Text> fields = SplitText(line, "\t");
  // Fields 0, 2 and 5 of curl's tab-separated cookie lines; a line with fewer than six fields is
  // its own key, so only an identical line matches it.
  if (fields.size() < 6) return Text(line);
  return fields[0] + '\t' + fields[2] + '\t' + fields[5];
}

std::vector<Text> HandleCookieLines(CURL* easy) {
  std::vector<Text> lines;
  curl_slist* list = nullptr;
  // Copies every cookie line out of the list curl allocates, then frees that list; a failed query
  // gives no lines.
  if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return lines;
  for (curl_slist* item = list; item; item = item->next) lines.emplace_back(item->data);
  curl_slist_free_all(list);
  return lines;
}

// A mode that names no known charset detects one.
CharsetHint AsCharsetHint(int fetchMode) {
  // Every int from kDetect to kBig5Hkscs is cast straight to a hint, so the enumerators between
  // them must stay consecutive.
  bool known = fetchMode >= int(CharsetHint::kDetect) && fetchMode <= int(CharsetHint::kBig5Hkscs);
  return known ? CharsetHint(fetchMode) : CharsetHint::kDetect;
}

}  // namespace

WebRequest::WebRequest() {
  Recreate();
}
WebRequest::~WebRequest() = default;
WebRequest::WebRequest(WebRequest&&) noexcept = default;
WebRequest& WebRequest::operator=(WebRequest&&) noexcept = default;

// Every option set on the old handle goes with it; the external abort flag is carried over through
// externalAbort_, while storedCookies_ is not touched here.
void WebRequest::Recreate() {
  transfer_ = std::make_unique<CurlTransfer>();
  transfer_->SetExternalAbort(externalAbort_);
  // An empty cookie file switches on the handle's own cookie store.
  if (transfer_->Valid()) curl_easy_setopt(transfer_->Easy(), CURLOPT_COOKIEFILE, "");
  settings_ = HandleSettings{};
  request_ = OpenedRequest{};
  handleCookies_.clear();
  handleCookiesLoaded_ = false;
}

void WebRequest::Reset() {
  Recreate();
  ClearCookies();
}

// Per-request state is dropped before any check, so a failed Open leaves nothing that Send would
// start; the body limit returns to kMaxBodyBytes without the whole-body rule.
bool WebRequest::Open(std::string_view method, std::string_view address, bool asynchronous) {
  transfer_->Clear();
  transfer_->ClearAbort();
  transfer_->SetBodyLimit(kMaxBodyBytes, false);
  request_ = OpenedRequest{};
  // An empty method, or a line break or NUL in method or address, is refused before the address
  // reaches curl.
  if (method.empty() || HasLineBreakOrNul(method) || HasLineBreakOrNul(address)) return false;
  if (!transfer_->Valid()) return false;
  Text url = RequestAddress(WithScheme(address));
  curl_easy_setopt(transfer_->Easy(), CURLOPT_URL, url.c_str());
  request_.method = Text(method);
  request_.asynchronous = asynchronous;
  request_.opened = true;
  return true;
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
  // Names holding a colon, semicolon, blank, tab, CR, LF or NUL are ignored; the length 7 keeps
  // the NUL in the set, where a view built from the literal alone would stop before it. A name
  // already set, in any letter case, gets the new value in its old place.
  if (name.empty() || name.find_first_of(std::string_view(":; \t\r\n\0", 7)) != name.npos) return;
  value = CutAtLineBreakOrNul(value);
  auto same = [&](const auto& header) { return EqualsIgnoreCase(header.first, name); };
  auto found = std::find_if(request_.headers.begin(), request_.headers.end(), same);
  if (found != request_.headers.end()) {
    found->second = Text(value);
  } else {
    request_.headers.emplace_back(Text(name), Text(value));
  }
}

// Runs inside Send just before the transfer starts, joining this request's headers, credentials
// and deadline with the settings the object keeps.
void WebRequest::ApplyRequestOptions() {
  CURL* easy = transfer_->Easy();
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, settings_.followRedirects ? 1L : 0L);
  ApplyTimeouts(easy, settings_.timeouts, request_.deadline);
  // Setting 2 uses the given server, the bypass list's semicolons turned into curl's commas;
  // setting 1 gives an empty proxy, which curl takes as none; any other unsets it, leaving curl to
  // read the environment.
  if (settings_.proxySetting == 2) {
    Text bypass = ReplaceAll(settings_.proxyBypass, ";", ",");
    curl_easy_setopt(easy, CURLOPT_PROXY, settings_.proxyServer.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, OrNull(bypass));
  } else {
    curl_easy_setopt(easy, CURLOPT_PROXY, settings_.proxySetting == 1 ? "" : nullptr);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, nullptr);
  }
  curl_easy_setopt(easy, CURLOPT_USERNAME, OrNull(request_.user));
  curl_easy_setopt(easy, CURLOPT_PASSWORD, OrNull(request_.password));
  // Without a user only Basic is allowed; with one curl may pick any method the server offers. The
  // proxy follows the same rule.
  curl_easy_setopt(easy, CURLOPT_HTTPAUTH,
                   request_.user.empty() ? long{CURLAUTH_BASIC} : CURLAUTH_ANY);
  curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, OrNull(request_.proxyUser));
  curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, OrNull(request_.proxyPassword));
  curl_easy_setopt(easy, CURLOPT_PROXYAUTH,
                   request_.proxyUser.empty() ? long{CURLAUTH_BASIC} : CURLAUTH_ANY);
  CurlHeaderList& list = transfer_->Headers();
  // Rebuilt from request_.headers on every Send, so no header of an earlier request survives.
  list.Clear();
  for (const auto& [name, value] : request_.headers) list.Append(name, value);
  list.Suppress("Expect");  // the body goes out at once, without waiting for a 100
  auto isCookie = [](const auto& header) { return EqualsIgnoreCase(header.first, "Cookie"); };
  // A Cookie header of the request's own, even an empty one, keeps the handle's kept cookies out
  // of this request.
  PrepareHandleCookies(std::any_of(request_.headers.begin(), request_.headers.end(), isCookie));
}

// The handle keeps the cookies it receives and sends them again, except to a request
// with a cookie of its own: that one replaces them, so no request carries two cookie
// headers. Cookies received meanwhile join the kept ones.
void WebRequest::PrepareHandleCookies(bool explicitCookie) {
  CURL* easy = transfer_->Easy();
  std::vector<Text> received = HandleCookieLines(easy);
  // The last request had the kept cookies loaded, so the store holds them plus whatever arrived
  // and becomes the kept set as it is.
  if (handleCookiesLoaded_) {
    handleCookies_ = std::move(received);
  } else {
    // The last request had its own cookie and an emptied store, so the store holds only what it
    // received: each line replaces the kept line with the same domain, path and name, or is added.
    for (Text& line : received) {
      Text key = CookieKey(line);
      auto same = [&key](const Text& kept) { return CookieKey(kept) == key; };
      auto found = std::find_if(handleCookies_.begin(), handleCookies_.end(), same);
      if (found != handleCookies_.end()) {
        *found = std::move(line);
      } else {
        handleCookies_.push_back(std::move(line));
      }
    }
  }
  // "ALL" erases the handle's whole store before the kept lines, if any, go back in.
  curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
  handleCookiesLoaded_ = !explicitCookie;
  if (explicitCookie) return;
  for (const Text& line : handleCookies_) curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
}

void WebRequest::Send(std::string_view bodyText, std::string_view bodyBytes) {
  if (!request_.opened) return;
  CURL* easy = transfer_->Easy();
  std::string_view body = !bodyBytes.empty() ? bodyBytes : bodyText;
  bool head = request_.method == "HEAD";
  // A POST always carries a body, even an empty one; any other method but HEAD carries one only
  // when it is not empty.
  bool withBody = !head && (request_.method == "POST" || !body.empty());
  if (head) {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (withBody) {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
    // The size is set before the copy so a body with NUL bytes goes whole; curl keeps its own
    // copy, so the views need not outlive Send. An empty view may have no data pointer, hence the
    // "".
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.empty() ? "" : body.data());
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  // HEAD, a POST with body and a GET without are what curl sends by itself, so a custom verb from
  // an earlier request is cleared; for others, such as PUT with a body, the verb replaces curl's
  // own while the body settings stay.
  bool curlsOwnMethod = head || (withBody ? request_.method == "POST" : request_.method == "GET");
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, curlsOwnMethod ? nullptr : request_.method.c_str());
  ApplyRequestOptions();
  // Cleared before Start so a second Send without a new Open returns at once, even when Start
  // failed.
  request_.opened = false;  // one Send per Open
  if (!transfer_->Start()) return;
  // No deadline here: only the curl time-outs set by ApplyTimeouts bound a synchronous request.
  if (!request_.asynchronous) transfer_->Drive(CurlTransfer::Clock::time_point::max(), false);
}

bool WebRequest::WaitForResponse(double seconds) {
  // True when nothing runs, also before any Send. A negative wait has no deadline; a wait beyond
  // 1e7 seconds is cut so the deadline cannot overflow.
  if (!transfer_->Running()) return true;
  auto deadline = CurlTransfer::Clock::time_point::max();
  if (seconds >= 0) {
    auto wait = std::chrono::duration<double>(std::min(seconds, 1e7));
    deadline = CurlTransfer::Clock::now() +
               std::chrono::duration_cast<CurlTransfer::Clock::duration>(wait);
  }
  return transfer_->Drive(deadline, true);
}

void WebRequest::SetExternalAbort(const std::atomic<bool>* flag) {
  externalAbort_ = flag;
  transfer_->SetExternalAbort(flag);
}

void WebRequest::Abort() {
  transfer_->Abort();
}

void WebRequest::SetTimeouts(long resolve, long connect, long send, long receive) {
  // A connect, send or receive of 0 or less takes the resolve value: SetTimeouts(5000, 0, -1,
  // 30000) gives {5000, 5000, 5000, 30000}. Clamped later turns a negative resolve into 0.
  auto orResolve = [resolve](long value) { return value > 0 ? value : resolve; };
  settings_.timeouts =
      RequestTimeouts{resolve, orResolve(connect), orResolve(send), orResolve(receive)};
}

void WebRequest::SetProxy(int setting, std::string_view server, std::string_view bypass) {
  settings_.proxySetting = setting;
  settings_.proxyServer = Text(CutAtLineBreakOrNul(server));
  settings_.proxyBypass = Text(CutAtLineBreakOrNul(bypass));
}

void WebRequest::SetCredentials(std::string_view user, std::string_view password, int target) {
  // Target 1 sets the proxy's credentials, any other value the server's. They go into request_, so
  // they last only until the next Open.
  Text& userSlot = target == 1 ? request_.proxyUser : request_.user;
  Text& passwordSlot = target == 1 ? request_.proxyPassword : request_.password;
  userSlot = Text(CutAtLineBreakOrNul(user));
  passwordSlot = Text(CutAtLineBreakOrNul(password));
}

OptionValue WebRequest::Option(int index, OptionValue value) {
  // Any other index returns the empty value. A long or a bool sets the switch, a value of another
  // kind only reads it, and the state after the call is returned.
  if (index != kOptionEnableRedirects) return {};
  if (const long* number = std::get_if<long>(&value)) settings_.followRedirects = *number != 0;
  if (const bool* flag = std::get_if<bool>(&value)) settings_.followRedirects = *flag;
  return settings_.followRedirects;
}

long WebRequest::Status() const {
  std::string_view line = transfer_->Response().statusLine;
  // The digits right after the first blank: "HTTP/1.1 404 Not Found" gives 404 and "HTTP/2 200"
  // gives 200. No blank, or more than three digits, gives 0.
  size_t blank = line.find(' ');
  if (blank == line.npos) return 0;
  long status = 0;
  for (size_t i = blank + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    status = status * 10 + (line[i] - '0');
    if (status > 999) return 0;
  }
  return status;
}

Text WebRequest::StatusText() const {
  std::string_view line = transfer_->Response().statusLine;
  size_t first = line.find(' ');
  // The text after the second blank: "HTTP/1.1 404 Not Found" gives "Not Found", while "HTTP/2
  // 200" has no second blank and gives nothing.
  size_t second = first == line.npos ? line.npos : line.find(' ', first + 1);
  return second == line.npos ? Text() : Text(line.substr(second + 1));
}

const ByteSet& WebRequest::ResponseBody() const {
  return transfer_->Response().body;
}

Text WebRequest::ResponseText() const {
  return BodyAsText(ResponseBody(), -2);
}

Text WebRequest::GetResponseHeader(std::string_view name) const {
  for (const Text& line : SplitText(transfer_->Response().headers, "\r\n")) {
    size_t colon = line.find(':');
    // Lines without a colon, such as the status line, are skipped; names are compared trimmed and
    // in any case, and the first match wins.
    if (colon == line.npos || !EqualsIgnoreCase(TrimBlanks(line.substr(0, colon)), name)) continue;
    return Text(TrimBlanks(std::string_view(line).substr(colon + 1)));
  }
  return {};
}

Text WebRequest::GetAllResponseHeaders() const {
  return transfer_->Response().headers;
}

Text WebRequest::SetCookieLines() const {
  Text lines;
  for (const Text& line : SplitText(GetAllResponseHeaders(), "\r\n")) {
    if (line.compare(0, 11, "Set-Cookie:") == 0) lines.append(line).append("\r\n");
  }
  return lines;
}

Text WebRequest::ResponseCookieHeader() const {
  // "Set-Cookie: a=1; path=/" CR LF "Set-Cookie: b=2" CR LF gives "a=1; path=/; b=2; ", attributes
  // included.
  return ReplaceAll(ReplaceAll(SetCookieLines(), "Set-Cookie: ", ""), "\r\n", "; ");
}

// The value ends at its ";" or at the end of its line, so it never runs on into the
// next header.
Text WebRequest::ResponseCookie(std::string_view name) const {
  Text headers = GetAllResponseHeaders();
  Text prefix = "Set-Cookie: " + Text(name) + "=";
  long at = FindText(headers, prefix);
  if (at < 0) {
    prefix = "Set-Cookie:" + Text(name) + "=";
    at = FindText(headers, prefix);
  }
  if (at < 0) return {};
  // FindText counts from 1, hence the -1. For "Set-Cookie: sid=ab12; path=/" and name sid the
  // value is "ab12"; with no ";" or line break after it nothing is returned.
  size_t start = size_t(at) - 1 + prefix.size();
  size_t end = headers.find_first_of(";\r\n", start);
  if (end == headers.npos) return {};
  return headers.substr(start, end - start);
}

// Steps in order: method by body, open, Referer, Content-Type (also for GET),
// User-Agent, extra header lines, cookie, time-outs, proxy, send, bounded wait,
// keep-cookies.
// The four time-outs by the options (unless -1), and the moment the whole request ends
// by: the wait of an asynchronous request, or the caller's deadline when sooner.
CurlTransfer::Clock::time_point WebRequest::SetFetchTimeouts(const FetchOptions& o) {
  using Clock = CurlTransfer::Clock;
  // A time-out of 1 s or more sets all four limits to it: 30 gives 30000 ms each, so ApplyTimeouts
  // allows 60000 ms to connect and 120000 ms in all. -1 keeps the object's limits; any other value
  // below 1 takes kFetchTimeouts.
  const bool ownTimeOut = o.timeoutSeconds >= 1;
  if (o.timeoutSeconds != -1) {
    // Capped at 1e7 seconds before becoming milliseconds; fractions count, so 2.5 gives 2500.
    long ms = long(std::min(o.timeoutSeconds, 1e7) * 1000);
    const RequestTimeouts& t = ownTimeOut ? RequestTimeouts{ms, ms, ms, ms} : kFetchTimeouts;
    SetTimeouts(t.resolve, t.connect, t.send, t.receive);
  }
  Clock::time_point end = o.deadline;
  // Only an asynchronous request gets an end of its own, its time-out or 120 s; a synchronous one
  // ends by the caller's deadline alone.
  if (!o.synchronous) {
    std::chrono::duration<double> wait(ownTimeOut ? std::min(o.timeoutSeconds, 1e7)
                                                  : kFetchWaitSeconds);
    end = std::min(end, Clock::now() + std::chrono::duration_cast<Clock::duration>(wait));
  }
  // Left unset when there is no end; Open resets it for every request.
  if (end != Clock::time_point::max()) request_.deadline = end;
  return end;
}

void WebRequest::SendComposite(std::string_view rawAddress, const FetchOptions& o) {
  Text address(TrimBlanks(rawAddress));
  bool post = !o.bodyText.empty() || !o.bodyBytes.empty();
  // A failed Open leaves the request unopened, so the Send below starts nothing.
  Open(post ? "POST" : "GET", address, !o.synchronous);
  SetRequestHeader("Referer", o.referrer.empty() ? std::string_view(address) : o.referrer);
  SetRequestHeader("Content-Type", o.contentType.empty() ? kFormContentType : o.contentType);
  SetRequestHeader("User-Agent", o.agent.empty() ? kDefaultAgent : o.agent);
  // A line counts only when splitting at ": " gives a non-empty name and value; "X-A:1", without
  // the blank, is skipped.
  for (const Text& line : SplitText(o.extraHeaders, "\r\n")) {
    std::vector<Text> parts = SplitText(line, ": ");
    if (parts.size() >= 2 && !parts[0].empty() && !parts[1].empty()) {
      SetRequestHeader(parts[0], parts[1]);
    }
  }
  Text localCookie;
  // With a caller's text the reference writes into it, so a stored cookie used here is handed back
  // to the caller too.
  Text& cookie = o.cookie ? *o.cookie : localCookie;
  if (cookie.empty() && !storedCookies_.empty()) cookie = storedCookies_;
  // "-1" sets an empty Cookie header, which counts as the request's own cookie, so neither the
  // stored nor the handle's kept cookies go out.
  if (cookie == "-1") {
    SetRequestHeader("Cookie", "");
  } else if (!cookie.empty()) {
    SetRequestHeader("Cookie", cookie);
  }
  auto end = SetFetchTimeouts(o);
  // No proxy, or "-1", keeps the earlier proxy setting; "IE" or an empty text selects setting 0
  // with no server.
  if (o.proxy && *o.proxy != "-1") {
    // The desktop's proxy is what curl reads from the environment.
    bool desktop = *o.proxy == "IE" || o.proxy->empty();
    SetProxy(desktop ? 0 : 2, desktop ? std::string_view() : *o.proxy);
  }
  transfer_->SetBodyLimit(o.maxBodyBytes > 0 ? o.maxBodyBytes : kMaxBodyBytes, o.wholeBodyOnly);
  Send(o.bodyText, o.bodyBytes);
  // A request still running after the wait is stopped, so its connection does not
  // linger; what arrived stays readable.
  if (!o.synchronous && !transfer_->Drive(end, true)) transfer_->Expire();
  // Replaced even when the response set no cookie.
  if (o.keepCookies) storedCookies_ = ResponseCookieHeader();
}

Text WebRequest::BodyAsText(std::string_view body, int fetchMode) const {
  // -1 gives the bytes as they are. With -2 a charset named in Content-Type is converted to GBK;
  // when none is named or conversion fails, DecodeBody takes over below, as for every other mode.
  if (fetchMode == -1) return Text(body);
  if (fetchMode == -2) {
    Text charset = ContentTypeCharset(GetResponseHeader("Content-Type"));
    Text text;
    if (!charset.empty() && ConvertToGbk(body, charset.c_str(), text)) return text;
  }
  return DecodeBody(body, AsCharsetHint(fetchMode));
}

Text WebRequest::FinalAddress() const {
  // Without a status there was no response; otherwise curl's effective address, the last one
  // reached when redirects were followed.
  if (Status() == 0) return {};
  char* address = nullptr;
  if (curl_easy_getinfo(transfer_->Easy(), CURLINFO_EFFECTIVE_URL, &address) != CURLE_OK ||
      address == nullptr) {
    return {};
  }
  return Text(address);
}

Text WebRequest::Fetch(std::string_view address, const FetchOptions& options) {
  SendComposite(address, options);
  // Without the whole-body rule whatever arrived is decoded, also after a failure.
  if (!options.wholeBodyOnly) return BodyAsText(ResponseBody(), options.fetchMode);
  ByteSet body = transfer_->TakeBody();
  // With it the body is taken out of the transfer and dropped unless the transfer is complete.
  if (Outcome() != TransferOutcome::kComplete) return {};
  if (options.fetchMode == -1) return body;
  return BodyAsText(body, options.fetchMode);
}

Text WebRequest::Fetch(std::string_view address, std::string_view bodyText, int fetchMode,
                       double timeoutSeconds, std::optional<std::string_view> proxy,
                       bool synchronous, std::string_view bodyBytes, std::string_view referrer,
                       Text* cookie, bool keepCookies, std::string_view contentType,
                       std::string_view agent, std::string_view extraHeaders) {
  return Fetch(address, FetchOptions{.bodyText = bodyText,
                                     .fetchMode = fetchMode,
                                     .timeoutSeconds = timeoutSeconds,
                                     .proxy = proxy,
                                     .synchronous = synchronous,
                                     .bodyBytes = bodyBytes,
                                     .referrer = referrer,
                                     .cookie = cookie,
                                     .keepCookies = keepCookies,
                                     .contentType = contentType,
                                     .agent = agent,
                                     .extraHeaders = extraHeaders});
}

TransferOutcome WebRequest::Outcome() const {
  return transfer_->Outcome();
}

ByteSet WebRequest::FetchBytes(std::string_view address, std::string_view bodyText,
                               int timeoutSeconds, std::optional<std::string_view> proxy,
                               bool synchronous, std::string_view bodyBytes,
                               std::string_view referrer, Text* cookie, bool keepCookies,
                               std::string_view contentType, std::string_view agent,
                               std::string_view extraHeaders) {
  // Fetch's raw mode; its time-outs are clamped where they meet curl either way.
  return Fetch(address, bodyText, -1, timeoutSeconds, proxy, synchronous, bodyBytes, referrer,
               cookie, keepCookies, contentType, agent, extraHeaders);
}

// Redirects are switched off only for this request: the object follows them again
// afterwards, so a later Fetch on it still reaches the final page.
Text WebRequest::ExpectRedirect(std::string_view address, bool synchronous, RedirectHeaders headers,
                                std::string_view referrer, long* status) {
  // Restored after the request below, whatever its end.
  bool follow = settings_.followRedirects;
  settings_.followRedirects = false;
  const RequestTimeouts& t = kRedirectTimeouts;
  // These stay in settings_ afterwards; a later Fetch replaces them unless its timeoutSeconds is
  // -1.
  SetTimeouts(t.resolve, t.connect, t.send, t.receive);
  Text trimmed(TrimBlanks(address));
  Open("GET", headers == RedirectHeaders::kLegacy ? address : trimmed, !synchronous);
  if (headers != RedirectHeaders::kNone) {
    bool legacy = headers == RedirectHeaders::kLegacy;
    SetRequestHeader("User-Agent", legacy ? kOldAgent : kDefaultAgent);
    SetRequestHeader("Accept-Language", kAcceptLanguage);
    SetRequestHeader("Connection", kKeepAlive);
    SetRequestHeader("Accept", kOldAccept);
    if (!legacy) {
      SetRequestHeader("Referer", referrer.empty() ? std::string_view(trimmed) : referrer);
    }
  }
  Send();
  // An asynchronous probe gets 25 s, then is stopped; what arrived by then is still read below.
  if (!synchronous && !WaitForResponse(kRedirectWaitSeconds)) transfer_->Expire();
  settings_.followRedirects = follow;
  if (status) *status = Status();
  return GetResponseHeader("Location");
}

Text WebRequest::RedirectTarget(std::string_view address, bool synchronous,
                                std::string_view referrer) {
  return ExpectRedirect(address, synchronous, RedirectHeaders::kCurrent, referrer, nullptr);
}

long WebRequest::ProbeStatus(std::string_view address, bool synchronous) {
  long status = 0;
  // Only the status counts; the Location found is dropped.
  ExpectRedirect(address, synchronous, RedirectHeaders::kNone, {}, &status);
  return status;
}

Text WebRequest::LegacyRedirectTarget(std::string_view address) {
  // Always synchronous, untrimmed, with the old agent and no Referer.
  return ExpectRedirect(address, true, RedirectHeaders::kLegacy, {}, nullptr);
}

}  // namespace plexaro
