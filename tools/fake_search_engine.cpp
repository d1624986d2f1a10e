/*
 * Serves a local imitation of a web, news and WeChat search engine over HTTP, together with its
 * link, article and verification pages. Every handler shares one State guarded by one mutex. Each
 * request is recorded first, then answered in this order: from bodies queued by ServeNext, as a
 * block set by BlockNext, or by generating a results page whose hit count grows with each
 * first-page poll. Outside the lock, the generated body is wrapped in a full page encoded in UTF-8
 * or GBK. Start runs the server on its own thread, and Stop or the destructor joins it.
 */
#include "tools/fake_search_engine.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <deque>
#include <map>
#include <thread>

#include "web/gbk.h"

namespace plexaro {
namespace {

// Stable per-query site names keep addresses distinct across queries.
std::string QueryTag(const std::string& query) {
  // Within one run the same query always gives the same tag, so repeated polls name the same hits.
  // The modulo keeps the tag to at most six digits, so two queries can share one.
  return std::to_string(std::hash<std::string>{}(query) % 1000000);
}

// Escapes the characters that would break element text or a double-quoted attribute.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Today's engine hides the article behind its own "/link" address; the token names the
// article this fake engine serves under "/article".
std::string LinkAddress(const std::string& token, bool wechat) {
  // Example: token "42w3" for WeChat gives "/link?url=42w3&type=2&ie=utf8".
  return "/link?url=" + token + "&type=" + (wechat ? "2" : "1") + "&ie=utf8";
}

std::string Token(const std::string& query, int number, bool wechat) {
  // Example: tag "42", web hit 7 gives "42n7". Answer reads the token back from the "url" or "id"
  // parameter.
  return QueryTag(query) + (wechat ? "w" : "n") + std::to_string(number);
}

std::string SiteName(const std::string& query) {
  return "site" + QueryTag(query) + ".example.test";
}

// The address of hit `number` of `query`, as a page links it before HTML escaping.
std::string HitAddress(const std::string& query, int number, bool wechat, bool todays) {
  // Today's layouts link through "/link", while older layouts link straight to a WeChat-style or
  // per-query site address.
  if (todays) return LinkAddress(Token(query, number, wechat), wechat);
  if (wechat)
    return "http://mp.example.test/s?id=" + QueryTag(query) + "-" + std::to_string(number);
  return "http://" + SiteName(query) + "/item/" + std::to_string(number) + ".html";
}

std::string WebTitle(const std::string& query, int number) {
  // The title deliberately holds raw <em> markup around "news", so a parser sees a tag inside the
  // link text. Only the query part is escaped.
  return EscapeHtml(query) + " <em>news</em> No." + std::to_string(number);
}

std::string WebBlock(const std::string& query, int number, bool alternate, bool news, bool todays) {
  std::string site = SiteName(query);
  std::string href = EscapeHtml(HitAddress(query, number, false, todays));
  // Three date lines: today's news layout, today's web layout, and a plain <cite> for older
  // layouts.
  std::string date = todays && news ? "<p class=\"news-from text-lightgray\"><span>" + site +
                                          "</span><span>2026-12-11</span></p>\n"
                     : todays
                         ? "<div class=\"citeurl\"><span>" + site +
                               "</span><span class=\"cite-date\">-&nbsp;2026-12-11</span></div>\n"
                         : "  <cite>" + site + " 2026-12-11</cite>\n";
  // Older layouts mark the blocks passed as alternate with class "rb". Today's layouts use
  // "vrwrap" for every block.
  return std::string("<div class=\"") + (alternate && !todays ? "rb" : "vrwrap") + "\">\n" +
         "  <h3 class=\"vrTitle\"><a target=\"_blank\" href=\"" + href + "\">" +
         WebTitle(query, number) + "</a></h3>\n" + "  <p class=\"str_info\">Some text about " +
         EscapeHtml(query) + ".</p>\n  " + date + "</div>\n";
}

std::string WeChatBlock(const std::string& query, int number, bool todays) {
  // Each higher hit number is stamped one minute later than the one before, so the newest hits
  // carry the latest times.
  std::string stamp = std::to_string(1417016545L + number * 60L);
  std::string title = EscapeHtml(query) + " article " + std::to_string(number);
  if (todays) {
    // Today's WeChat layout is a list item whose time is written by a script. The older layout
    // below uses nested divs and a different script call.
    return "<li id=\"sogou_vr_11002601_box_" + std::to_string(number) +
           "\"><div class=\"txt-box\"><h3><a target=\"_blank\" href=\"" +
           EscapeHtml(HitAddress(query, number, true, true)) + "\">" + title +
           "</a></h3>\n  <div class=\"s-p\" t=\"" + stamp +
           "\"><span class=\"all-time-y2\">account</span><span class=\"s2\"><script>"
           "document.write(timeConvert('" +
           stamp + "'))</script></span></div></div></li>\n";
  }
  return "<div class=\"wx-rb wx-rb3\">\n  <div class=\"txt-box\"><h4><a target=\"_blank\" "
         "href=\"" +
         EscapeHtml(HitAddress(query, number, true, false)) + "\">" + title + "</a></h4>\n" +
         "  <div class=\"s-p\"><span>account</span><script>vrTimeHandle552write('" + stamp +
         "')</script></div></div>\n</div>\n";
}

std::string PercentEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Bytes are read as unsigned char, so isalnum never gets a negative value and high bytes
    // encode as, for example, "%E4". Example: "/web?q=a b" becomes "%2Fweb%3Fq%3Da%20b".
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string VerificationPage(const std::string& snuid) {
  // The SNUID is handed out only through the script that sets the cookie.
  return "<div class=\"content-box\"><p class=\"p2\">用户您好，您的访问过于频繁，为确认本次访问为"
         "正常用户行为，需要您协助验证。</p><form name=\"authform\" method=\"POST\" "
         "id=\"seccodeForm\" action=\"/\"><input type=\"text\" name=\"c\" id=\"seccodeInput\">"
         "</form></div><script>document.cookie=\"SNUID=" +
         snuid + "; path=/\";</script>\n";
}

// The link page: the article's address assembled piece by piece, as the engine does.
std::string LinkPage(const std::string& origin, const std::string& token) {
  // The origin is built from the request's Host header, so the assembled address points back at
  // whatever host and port the client used.
  return "<meta content=\"always\" name=\"referrer\"><script>var url = '';\nurl += '" + origin +
         "';\nurl += '/article?id=" + token + "';\nwindow.location.replace(url)\n</script>\n";
}

std::string ArticlePage(const std::string& token) {
  std::string sentence = "This is the body text of article " + token + ", served for quick read. ";
  std::string body;
  // The sentence is repeated eight times to give the article a body of some length.
  for (int i = 0; i < 8; ++i) body += sentence;
  return "<div class=\"nav\"><a href=\"/\">home</a></div><div class=\"article\"><h1>Article " +
         token + "</h1><p>" + body + "</p></div>\n";
}

// Bodies are written as UTF-8. For a GBK page, the whole page is converted, so its bytes match the
// gb2312 it declares.
std::string Page(const std::string& body, bool gbkPage, const std::string& title = "search") {
  std::string charset = gbkPage ? "gb2312" : "utf-8";
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" "
      "content=\"text/html; charset=" +
      charset + "\"><title>" + title +
      "</title>"
      "</head>\n<body>\n" +
      body + "</body></html>\n";
  if (!gbkPage) return page;
  return Utf8ToGbk(page);
}

}  // namespace

struct FakeSearchEngine::State {
  Options options;
  httplib::Server server;
  std::thread thread;
  mutable std::mutex mutex;
  std::vector<Request> requests;
  // Keyed by path + "?" + query; the value is the number of hits announced so far.
  std::map<std::string, int> hitsSoFar;  // per path + query
  // Number of search requests still to be refused; each refusal uses one.
  int blocked = 0;
  std::string snuid;
  // Sent verbatim and first in, first out, to any route, ahead of blocks and generated pages, and
  // without the page wrapper.
  std::deque<std::string> rawBodies;
  Clock::time_point started = Clock::now();
  std::FILE* servedLog = nullptr;
  std::string servedHits;  // the addresses of the page being answered, each after a tab

  void Handle(const httplib::Request& request, httplib::Response& response);
  void LogServed(const httplib::Request& request);
  // The body for `request` under the lock; empty after a redirect was set instead.
  std::string Answer(const httplib::Request& request, httplib::Response& response,
                     std::string& title);
  std::string SearchAnswer(const httplib::Request& request, httplib::Response& response);
  std::string ResultsPage(const std::string& path, const std::string& query, int page);
  bool FindsNothing(const std::string& query) const;
};

void FakeSearchEngine::State::Handle(const httplib::Request& request, httplib::Response& response) {
  std::string body;
  std::string title = "search";
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The part of the target after the path and its "?". For "/web?query=x" that is "query=x". For
    // "/web" the start is clamped to the end, giving an empty string.
    std::string raw =
        request.target.substr(std::min(request.target.size(), request.path.size() + 1));
    requests.push_back(
        Request{request.path, raw, request.get_header_value("Cookie"), Clock::now()});
    // Cleared for each request under the lock, so the log line holds only this answer's hits.
    servedHits.clear();
    if (!rawBodies.empty()) {
      response.set_content(rawBodies.front(), "text/html");
      rawBodies.pop_front();
      LogServed(request);
      return;
    }
    body = Answer(request, response, title);
    LogServed(request);
  }
  // An empty body means a redirect was set. It is sent with no content.
  if (body.empty()) return;
  std::string charset = options.gbkPages ? "gb2312" : "utf-8";
  // The page is built after the lock is released, so conversion does not hold up other requests.
  response.set_content(Page(body, options.gbkPages, title), "text/html; charset=" + charset);
}

std::string FakeSearchEngine::State::Answer(const httplib::Request& request,
                                            httplib::Response& response, std::string& title) {
  // "url" is checked first because link addresses carry it, then "id", which article addresses
  // use.
  std::string id = request.has_param("url")  ? request.get_param_value("url")
                   : request.has_param("id") ? request.get_param_value("id")
                                             : "";
  if (request.path == "/link") return LinkPage("http://" + request.get_header_value("Host"), id);
  if (request.path == "/article") {
    title = "Article " + id;
    return ArticlePage(id);
  }
  // Sets the SNUID as a response cookie as well as in the page's script.
  if (request.path.starts_with("/antispider")) {
    response.set_header("Set-Cookie", "SNUID=" + snuid + "; path=/");
    return VerificationPage(snuid);
  }
  return SearchAnswer(request, response);
}

std::string FakeSearchEngine::State::SearchAnswer(const httplib::Request& request,
                                                  httplib::Response& response) {
  std::string query = request.has_param("query") ? request.get_param_value("query") : "";
  // atoi gives 0 for a non-number, and a page of 0 or less counts as the first page.
  int page = request.has_param("page") ? std::atoi(request.get_param_value("page").c_str()) : 1;
  // Only search paths can be blocked, because the link, article and antispider routes answer
  // before this point.
  if (blocked > 0) {
    --blocked;
    response.set_header("Set-Cookie", "SNUID=" + snuid + "; path=/");
    if (options.verificationPages) {
      // The original target goes percent-encoded into "from". The empty return tells Handle to
      // send no body.
      response.status = 302;
      response.set_header("Location", "/antispider/?from=" + PercentEncode(request.target));
      return "";
    }
    return "<div class=\"antispider\">verify</div><script>document.cookie=\"SNUID=" + snuid +
           "; path=/\";</script>\n";
  }
  if (FindsNothing(query)) {
    // The web pages mark the empty result by id, the WeChat pages by class.
    return request.path == "/weixin"
               ? "<div class=\"main-left\"><div class=\"b404-box\"><p>暂无与 " + EscapeHtml(query) +
                     " 相关的微信文章</p></div></div>\n"
               : "<div id=\"noresult_part1_container\"><p>抱歉，没有找到与 " + EscapeHtml(query) +
                     " 相关的网页。</p></div>\n";
  }
  return ResultsPage(request.path, query, page);
}

void FakeSearchEngine::State::LogServed(const httplib::Request& request) {
  if (!servedLog) return;
  // Seconds since construction, then a tab-separated path, query and the served hit addresses.
  double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::string query = request.has_param("query") ? request.get_param_value("query") : "";
  std::fprintf(servedLog, "%.3f\t%s\t%s%s\n", seconds, request.path.c_str(), query.c_str(),
               servedHits.c_str());
  std::fflush(servedLog);
}

bool FakeSearchEngine::State::FindsNothing(const std::string& query) const {
  const std::vector<std::string>& empty = options.queriesWithoutResults;
  return std::find(empty.begin(), empty.end(), query) != empty.end();
}

std::string FakeSearchEngine::State::ResultsPage(const std::string& path, const std::string& query,
                                                 int page) {
  // Only first-page requests grow the total. Example: firstHits 5, newHitsPerPoll 2: the first
  // poll totals 5, the next totals 7. A negative firstHits makes the first poll add newHitsPerPoll
  // as well.
  auto [entry, isNew] = hitsSoFar.try_emplace(path + "?" + query, 0);
  int& total = entry->second;
  if (page <= 1)
    total += isNew && options.firstHits >= 0 ? options.firstHits : options.newHitsPerPoll;
  bool wechat = path == "/weixin";
  bool todays = options.todaysLayouts;
  std::string blocks;
  // Hits are numbered down from the total, newest first. Example: total 7, hitsPerPage 5: page 1
  // shows 7 to 3, page 2 starts at 2 and stops after hit 1.
  int first = total - (page > 1 ? (page - 1) * options.hitsPerPage : 0);
  for (int i = 0, number = first; i < options.hitsPerPage && number >= 1; ++i, --number) {
    if (servedLog) servedHits += "\t" + HitAddress(query, number, wechat, todays);
    blocks += wechat ? WeChatBlock(query, number, todays)
                     : WebBlock(query, number, i % 3 == 2, path == "/news", todays);
  }
  if (wechat && todays)
    return "<div class=\"news-box\"><ul class=\"news-list\">\n" + blocks + "</ul></div>\n";
  return "<div id=\"main\"><div class=\"results\">\n" + blocks + "</div></div>\n";
}

FakeSearchEngine::FakeSearchEngine() : FakeSearchEngine(Options()) {}

FakeSearchEngine::FakeSearchEngine(Options options) : state_(std::make_unique<State>()) {
  state_->options = options;
  // A log that fails to open leaves the pointer null, which turns logging off.
  if (!options.servedLog.empty()) state_->servedLog = std::fopen(options.servedLog.c_str(), "a");
  // Hundreds of workers poll at once; a keep-alive connection would hold one of the
  // server's threads for seconds while the others queue.
  state_->server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // Each connection closes after one request, so a slow client cannot hold a pool thread.
  state_->server.set_keep_alive_max_count(1);
  for (const char* path : {"/web", "/news", "/weixin", "/link", "/article", "/antispider/"}) {
    // Handlers reach the state through this, so the server must be stopped before the engine is
    // destroyed.
    state_->server.Get(path, [this](const httplib::Request& request, httplib::Response& response) {
      state_->Handle(request, response);
    });
  }
}

FakeSearchEngine::~FakeSearchEngine() {
  // Stopped first, so no handler can still be writing to the log when it is closed.
  Stop();
  if (state_->servedLog) std::fclose(state_->servedLog);
}

int FakeSearchEngine::Start(const std::string& host, int port) {
  // Port 0 binds any free port and returns the one chosen. Otherwise the given port is returned,
  // or -1 if binding fails.
  int bound = port == 0 ? state_->server.bind_to_any_port(host)
                        : (state_->server.bind_to_port(host, port) ? port : -1);
  if (bound < 0) return -1;
  state_->thread = std::thread([this] { state_->server.listen_after_bind(); });
  // Waits about two seconds at most for the listening thread to come up.
  for (int i = 0; i < 2000 && !state_->server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return state_->server.is_running() ? bound : -1;
}

void FakeSearchEngine::Stop() {
  state_->server.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

void FakeSearchEngine::BlockNext(int count, const std::string& snuid) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Replaces, rather than adds to, any earlier count and SNUID.
  state_->blocked = count;
  state_->snuid = snuid;
}

void FakeSearchEngine::ServeNext(std::vector<std::string> bodies) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  for (std::string& body : bodies) state_->rawBodies.push_back(std::move(body));
}

std::vector<FakeSearchEngine::Request> FakeSearchEngine::Requests() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Returns a copy taken under the lock, so callers can read it while requests keep arriving.
  return state_->requests;
}

}  // namespace plexaro
