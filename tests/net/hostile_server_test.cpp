// Servers written to misbehave, against the two fetches that meet strangers' servers: a
// worker's search fetch (its SearchClient) and quick read (the network fetcher behind the
// quick-read view and `plexaro-cli read`). Each case must end within the client's
// time-out plus kMarginSeconds, hold at most its memory bound, give a clear result
// (the empty text; the failure text with the reason), cache nothing, and leave the next
// request free of injected lines (checked in the raw bytes the server received).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <zlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <regex>
#include <thread>

#include "core/web_search_client.h"
#include "local_server.h"
#include "quickread/quick_read_worker.h"
#include "resident_memory.h"
#include "support/temp_dir.h"
#include "web/files.h"
#include "web/timed_fetch.h"

namespace plexaro {
namespace {

using testing::HeaderValue;
using testing::kMemoryBoundsApply;
using testing::kMiB;
using testing::LocalServer;
using testing::PeakResidentSampler;
using testing::ResidentBytes;
using Clock = std::chrono::steady_clock;
using Responder = std::function<void(const LocalServer&, int socket)>;

// Gross failures only: a hostile case that ends this long after its time-out hangs.
constexpr double kMarginSeconds = 3;
// What a search fetch may hold beyond what the process held before (its cap is 1 MB).
constexpr size_t kSearchMemoryBound = 48 * kMiB;
// What a quick read may hold (its cap is 32 MB of decoded body, then the extraction).
constexpr size_t kQuickReadMemoryBound = 160 * kMiB;

const std::string kNextPage = "<title>next</title><div>" + std::string(300, 'n') + "</div>";

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string PathOf(const std::string& request) {
  size_t from = request.find(' ') + 1;
  return request.substr(from, request.find(' ', from) - from);
}

// Sleeps in short steps; false once the server stops.
bool Pause(const LocalServer& server, int milliseconds) {
  for (int slept = 0; slept < milliseconds && !server.Stopping(); slept += 20) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return !server.Stopping();
}

// Writes `head`, then one byte of `drip` every 200 ms until the client goes away.
Responder Trickle(std::string head, char drip) {
  return [head, drip](const LocalServer& server, int socket) {
    if (!LocalServer::Write(socket, head)) return;
    while (Pause(server, 200) && LocalServer::Write(socket, std::string(1, drip))) {
    }
  };
}

// Writes `head`, then body bytes as fast as the client takes them, for ever.
Responder Endless(std::string head) {
  return [head](const LocalServer& server, int socket) {
    static const std::string chunk = "<p>" + std::string(size_t{1} << 16, 'z') + "</p>";
    if (!LocalServer::Write(socket, head)) return;
    while (!server.Stopping() && LocalServer::Write(socket, chunk)) {
    }
  };
}

Responder Always(std::string response) {
  return [response](const LocalServer&, int socket) { LocalServer::Write(socket, response); };
}

std::string Redirect(std::string_view location) {
  return LocalServer::Response("302 Found", "Location: " + std::string(location) + "\r\n", "");
}

// A gzip body that unfolds to 1 GB of zeros from about 1 MB: one sync-flushed deflate
// run of 1 MB of zeros, repeated (its matches only ever reach back into zeros).
const std::string& GzipBomb() {
  static const std::string bomb = [] {
    std::string zeros(kMiB, '\0'), run(kMiB, '\0');
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
    stream.avail_in = uInt(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(run.data());
    stream.avail_out = uInt(run.size());
    deflate(&stream, Z_SYNC_FLUSH);
    run.resize(run.size() - stream.avail_out);
    deflateEnd(&stream);
    std::string body("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    for (int i = 0; i < 1024; ++i) body += run;
    return body;
  }();
  return bomb;
}

// `text` compressed whole: zlib's gzip wrapper (windowBits 31) or its deflate wrapper (15).
std::string Compressed(const std::string& text, int windowBits) {
  std::string out(compressBound(uLong(text.size())) + 64, '\0');
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = uInt(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  return out;
}

// Resets the connection after 5 KB of a promised 100 KB.
void ResetMidBody(const LocalServer& server, int socket) {
  LocalServer::Write(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<title>cut</title>" +
                                 std::string(5000, 'r'));
  Pause(server, 100);
  linger hard{1, 0};
  setsockopt(socket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

std::string HundredThousandHeaders() {
  std::string response = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 100000; ++i) response += "X-Many-" + std::to_string(i) + ": v\r\n";
  return response + "Content-Length: " + std::to_string(kNextPage.size()) + "\r\n\r\n" + kNextPage;
}

struct HostileCase {
  const char* path;
  Responder respond;
  int timeoutSeconds;       // the client's
  const char* readFailure;  // what a quick read of it says on failing
};

// Answers each hostile path by its case, "/next" with a plain page, and redirects to
// the other schemes.
class HostileServer {
 public:
  explicit HostileServer(const std::vector<HostileCase>& cases)
      : server_([this](const std::string& request, int socket) { Answer(request, socket); }) {
    for (const HostileCase& c : cases) responders_[c.path] = c.respond;
    responders_["/next"] = Always(LocalServer::Response("200 OK", "", kNextPage));
    responders_["/loop"] = Always(Redirect("/loop"));
    responders_["/to-gopher"] =
        Always(Redirect("gopher://127.0.0.1:" + std::to_string(server_.Port()) + "/next"));
  }
  Text Url(std::string_view path) const { return server_.Url(path); }
  std::vector<std::string> Requests() const { return server_.Requests(); }

 private:
  void Answer(const std::string& request, int socket) {
    auto found = responders_.find(PathOf(request));
    if (found != responders_.end()) found->second(server_, socket);
  }

  std::map<std::string, Responder> responders_;
  LocalServer server_;
};

std::vector<HostileCase> HostileCases() {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  return {
      {"/trickled-body", Trickle(ok + "Content-Length: 100000\r\n\r\n<title>", 'x'), 2, "time-out"},
      {"/trickled-headers", Trickle(ok + "X-Slow: ", 'y'), 2, "time-out"},
      {"/endless-body", Endless(ok + "Connection: close\r\n\r\n"), 10, "larger than"},
      {"/oversized-body", Endless(ok + "Content-Length: 41943040\r\n\r\n"), 10, "larger than"},
      {"/gzip-bomb",
       Always(LocalServer::Response("200 OK", "Content-Encoding: gzip\r\n", GzipBomb())), 10,
       "larger than"},
      {"/bad-gzip",
       Always(LocalServer::Response("200 OK", "Content-Encoding: gzip\r\n", "not gzip at all")), 10,
       "compression"},
      {"/reset-mid-body", ResetMidBody, 10, "broke off"},
      {"/redirect-loop", Always(Redirect("/loop")), 10, "redirect was refused"},
      {"/to-file", Always(Redirect("file:///etc/passwd")), 10, "redirect was refused"},
      {"/to-gopher-redirect", Always(Redirect("/to-gopher")), 10, "redirect was refused"},
      {"/many-headers", Always(HundredThousandHeaders()), 10, "broke off"},
  };
}

// One request line, then "Name: value" lines with no injected header, then nothing.
::testing::AssertionResult CleanRequest(const std::string& raw) {
  static const std::regex requestLine("GET /[^ \r\n]* HTTP/1\\.1");
  static const std::regex headerLine("[A-Za-z0-9-]+: [^\r\n]*");
  size_t headEnd = raw.find("\r\n\r\n");
  if (headEnd == std::string::npos || headEnd + 4 != raw.size()) {
    return ::testing::AssertionFailure() << "not one bodiless request: " << raw;
  }
  size_t lineStart = 0;
  for (int line = 0; lineStart < headEnd; ++line) {
    size_t lineEnd = raw.find("\r\n", lineStart);
    std::string text = raw.substr(lineStart, lineEnd - lineStart);
    if (!std::regex_match(text, line == 0 ? requestLine : headerLine) ||
        text.rfind("X-Evil", 0) == 0) {
      return ::testing::AssertionFailure() << "line '" << text << "' in " << raw;
    }
    lineStart = lineEnd + 2;
  }
  return ::testing::AssertionSuccess();
}

size_t GrowthOver(size_t baseline, size_t peak) {
  return peak > baseline ? peak - baseline : 0;
}

// Bounds: each case within its time-out (2 s for trickles, else 10 s) + 3 s, under
// 48 MB of resident growth; the result is the empty text, and the same client's next
// request is clean and answered.
TEST(HostileServers, SearchFetchEndsBoundedAndEmptyAndTheNextRequestIsClean) {
  std::vector<HostileCase> cases = HostileCases();
  HostileServer server(cases);
  for (const HostileCase& c : cases) {
    SearchClientFactory factory = WebSearchClientFactory(std::chrono::seconds(c.timeoutSeconds));
    std::unique_ptr<SearchClient> client = factory(nullptr);
    size_t baseline = ResidentBytes();
    PeakResidentSampler sampler;
    auto start = Clock::now();
    Text page = client->Fetch(server.Url(c.path), "SNUID=1").page;
    EXPECT_LT(SecondsSince(start), c.timeoutSeconds + kMarginSeconds) << c.path;
    size_t growth = GrowthOver(baseline, sampler.Peak());
    if (kMemoryBoundsApply) {
      EXPECT_LT(growth, kSearchMemoryBound) << c.path;
    }
    if (*c.readFailure) {
      EXPECT_EQ(page, "") << c.path;
    } else {
      EXPECT_TRUE(page.empty() || page == kNextPage) << c.path;  // a head curl may refuse
    }
    EXPECT_EQ(client->Fetch(server.Url("/next"), "SNUID=1").page, kNextPage) << c.path;
    EXPECT_TRUE(CleanRequest(server.Requests().back())) << c.path;
  }
}

// Bounds: each read within its time-out (2 s for trickles, else 10 s) + 3 s, under
// 160 MB of resident growth; the failure text and the reason are shown, nothing is
// cached, and the next read of a plain page is shown, cached and asked for cleanly.
TEST(HostileServers, QuickReadEndsBoundedShowsWhyAndCachesNothing) {
  std::vector<HostileCase> cases = HostileCases();
  HostileServer server(cases);
  TempDir cache;
  QuickReadOptions options;
  options.retryPause = std::chrono::milliseconds(10);
  auto never = [] { return false; };
  for (const HostileCase& c : cases) {
    std::unique_ptr<QuickReadFetcher> fetcher = MakeTimedNetworkFetcher(nullptr, c.timeoutSeconds);
    size_t baseline = ResidentBytes();
    PeakResidentSampler sampler;
    auto start = Clock::now();
    std::optional<QuickReadResult> read =
        RunQuickRead(server.Url(c.path), cache.path(), *fetcher, never, options);
    EXPECT_LT(SecondsSince(start), c.timeoutSeconds + kMarginSeconds) << c.path;
    size_t growth = GrowthOver(baseline, sampler.Peak());
    if (kMemoryBoundsApply) {
      EXPECT_LT(growth, kQuickReadMemoryBound) << c.path;
    }
    ASSERT_TRUE(read.has_value()) << c.path;
    EXPECT_EQ(read->content, QuickReadFailureText()) << c.path;
    EXPECT_FALSE(read->cached) << c.path;
    EXPECT_NE(read->why.find(c.readFailure), std::string::npos) << c.path << ": " << read->why;
    EXPECT_FALSE(read->whyForUser.empty()) << c.path;  // the window says it in Chinese
    EXPECT_FALSE(FileExists(QuickReadCachePath(cache.path(), server.Url(c.path)))) << c.path;
  }
  std::unique_ptr<QuickReadFetcher> fetcher = MakeTimedNetworkFetcher(nullptr, 10);
  std::optional<QuickReadResult> next =
      RunQuickRead(server.Url("/next"), cache.path(), *fetcher, never, options);
  ASSERT_TRUE(next.has_value());
  EXPECT_TRUE(next->cached);
  EXPECT_TRUE(FileExists(QuickReadCachePath(cache.path(), server.Url("/next"))));
  EXPECT_TRUE(CleanRequest(server.Requests().back()));
}

// What a server compresses and announces arrives decoded, through every fetch.
TEST(HostileServers, AnnouncedCompressionIsDecoded) {
  LocalServer server([](const std::string& request, int socket) {
    bool gzip = PathOf(request) == "/gzip";
    std::string headers = gzip ? "Content-Encoding: gzip\r\n" : "Content-Encoding: deflate\r\n";
    LocalServer::Write(
        socket, LocalServer::Response("200 OK", headers, Compressed(kNextPage, gzip ? 31 : 15)));
  });
  std::unique_ptr<SearchClient> client = WebSearchClientFactory()(nullptr);
  TempDir cache;
  for (const char* path : {"/gzip", "/deflate"}) {
    EXPECT_EQ(client->Fetch(server.Url(path), "").page, kNextPage) << path;
    EXPECT_EQ(FetchWithTimeout(server.Url(path)), kNextPage) << path;
    std::unique_ptr<QuickReadFetcher> fetcher = MakeTimedNetworkFetcher(nullptr, 10);
    std::optional<QuickReadResult> read =
        RunQuickRead(server.Url(path), cache.path(), *fetcher, [] { return false; });
    ASSERT_TRUE(read.has_value()) << path;
    EXPECT_TRUE(read->cached) << path;
    EXPECT_NE(read->content.find(std::string(300, 'n')), std::string::npos) << path;
  }
}

// A SNUID with a line break is cut there; a cookie set with a bare CR goes back out
// without starting a line of its own.
TEST(HostileServers, LineBreaksInCookiesNeverReachTheRequest) {
  LocalServer server([](const std::string& request, int socket) {
    std::string headers =
        PathOf(request) == "/set" ? "Set-Cookie: a=1\rX-Evil: 1\r\nSet-Cookie: b=2\r\n" : "";
    LocalServer::Write(socket, LocalServer::Response("200 OK", headers, kNextPage));
  });
  std::unique_ptr<SearchClient> client = WebSearchClientFactory()(nullptr);
  EXPECT_EQ(
      client->Fetch(server.Url("/a"), "SNUID=5\r\nX-Evil: 2\r\n\r\nGET /smuggled HTTP/1.1").page,
      kNextPage);
  EXPECT_EQ(client->Fetch(server.Url("/set"), "").page, kNextPage);
  EXPECT_EQ(client->Fetch(server.Url("/b"), "").page, kNextPage);
  auto sent = server.Requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(HeaderValue(sent[0], "Cookie"), "SNUID=5");
  for (const std::string& request : sent) EXPECT_TRUE(CleanRequest(request));
  EXPECT_NE(HeaderValue(sent[2], "Cookie").find("b=2"), std::string::npos);
}

}  // namespace
}  // namespace plexaro
