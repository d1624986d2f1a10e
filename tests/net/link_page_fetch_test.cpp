// The quick-read fetch of a search engine link address ends on the article.
#include <gtest/gtest.h>

#include "local_server.h"
#include "quickread/page_loader.h"

namespace plexaro {
namespace {

using testing::LocalServer;

// Takes the request target between the first and second spaces of the request line; for "GET /a
// HTTP/1.1" that is "/a".
std::string TargetOf(const std::string& request) {
  size_t from = request.find(' ') + 1;
  return request.substr(from, request.find(' ', from) - from);
}

TEST(FetchPage, LinkAddressesEndOnTheArticle) {
  // Captured by reference, so the responder reads the port assigned after the server is built.
  int port = 0;  // known once the server listens; the pages name it
  LocalServer server([&](const std::string& request, int socket) {
    std::string target = TargetOf(request);
    std::string origin = "http://127.0.0.1:" + std::to_string(port);
    std::string body;
    if (target == "/link?url=wx&type=2") {
      // The WeChat form: the address assembled in pieces, then replaced.
      body = "<meta content=\"always\" name=\"referrer\"><script>var url = '';url += '" + origin +
             "';url += '/link?url=web';url.replace(\"@\", \"\");window.location.replace(url)"
             "</script>";
    } else if (target == "/link?url=web") {
      // This page sends the client on by script and again by a refresh tag whose ampersand is
      // escaped; the test's request list allows only one article request, so both ways must lead
      // to the same address.
      body =
          "<script>window.location.replace(\"/art/1.html?a=1&b=2\")</script><noscript><META "
          "http-equiv=\"refresh\" content=\"0;URL='/art/1.html?a=1&amp;b=2'\"></noscript>";
    } else if (target == "/art/1.html?a=1&b=2") {
      // The relative image source lets the test check that it is made absolute against the
      // article's directory, giving /art/p.png.
      body = "<html><head><title>Article</title></head><body><img src=\"p.png\">text</body></html>";
    }
    // Any other target gets a 404, so a wrong turn while following the redirects shows up as a
    // missing article.
    LocalServer::Write(socket, body.empty() ? LocalServer::Response("404 Not Found", "", "")
                                            : LocalServer::Response("200 OK", "", body));
  });
  port = server.Port();
  Text address = server.Url("/link?url=wx&type=2");
  // FetchPage leaves the final address in address, which the next line compares with the
  // article's.
  Text page = FetchPage(address);
  EXPECT_EQ(address, server.Url("/art/1.html?a=1&b=2"));
  EXPECT_NE(page.find("<title>Article</title>"), Text::npos) << page;
  EXPECT_NE(page.find(server.Url("/art/p.png")), Text::npos)
      << page;  // links fixed for the article
  // The exact request list shows that each hop was fetched once and in order, with nothing extra
  // such as the image.
  std::vector<std::string> targets;
  for (const std::string& request : server.Requests()) targets.push_back(TargetOf(request));
  EXPECT_EQ(targets, (std::vector<std::string>{"/link?url=wx&type=2", "/link?url=web",
                                               "/art/1.html?a=1&b=2"}));
}

}  // namespace
}  // namespace plexaro
