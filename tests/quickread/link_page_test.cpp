/*
 * Checks three functions. LinkPageTarget reads a link page's redirect target: a location.replace
 * or location assignment in a script, with pieces joined and escaped slashes undone, and otherwise
 * a meta refresh. Relative targets are resolved against the link address, and a target that is not
 * a web address gives "". IsLinkPageAddress accepts only link addresses. FollowLinkPages fetches
 * along a chain of link pages for at most kMaxLinkPageHops fetches.
 */
#include "quickread/link_page.h"

#include <gtest/gtest.h>

#include <map>

namespace plexaro {
namespace {

constexpr const char* kLink = "https://www.sogou.com/link?url=hedJjaC291N&type=2&query=x";

struct Case {
  const char* name;
  const char* page;
  const char* target;
};

// Each case pairs a page with its expected target; "" means no target is found.
const Case kCases[] = {
    {"web link page: script, with a meta refresh for browsers without scripts",
     "<meta content=\"always\" "
     "name=\"referrer\"><script>window.location.replace(\"https://a.example/"
     "x?y=1&z=2\")</script><noscript><META http-equiv=\"refresh\" content=\"0;URL='https://"
     "a.example/x?y=1&amp;z=2'\"></noscript>",
     "https://a.example/x?y=1&z=2"},
    {"WeChat link page: the address built up piece by piece",
     "<meta content=\"always\" name=\"referrer\">\n<script>\n    var url = '';\n"
     "    url += 'http://mp.';\n    url += 'weixin.qq.com/s?src=11&timestamp=1579&ver=2';\n"
     "    url += '&signature=a*b==&new=1';\n    url.replace(\"@\", \"\");\n"
     "    window.location.replace(url)\n</script>",
     "http://mp.weixin.qq.com/s?src=11&timestamp=1579&ver=2&signature=a*b==&new=1"},
    {"assignment to location.href, relative", "<script>location.href = '/rel/a';</script>",
     "https://www.sogou.com/rel/a"},
    {"assignment to location, joined",
     "<script>var h=\"http://t\"; window.location = h + '/p';</script>", "http://t/p"},
    {"escaped slashes", "<script>location.replace('http:\\/\\/t\\/e')</script>", "http://t/e"},
    {"a GBK character whose trail byte is a backslash",
     "<script>location.replace('http://t/\x95\\')</script>", "http://t/\x95\\"},
    {"meta refresh only", "<meta http-equiv=\"Refresh\" content=\"0; URL=http://t/a?b=1&amp;c=2\">",
     "http://t/a?b=1&c=2"},
    {"script of unknown parts gives way to the meta refresh",
     "<script>location.replace(build())</script><meta http-equiv=\"refresh\" "
     "content=\"0;url='/m'\">",
     "https://www.sogou.com/m"},
    {"a script target that is no web page", "<script>location.href='javascript:void(0)'</script>",
     ""},
    {"no redirect", "<html><title>t</title><p>text</p></html>", ""},
};

TEST(LinkPageTarget, ReadsTheEnginesRedirects) {
  for (const Case& c : kCases) EXPECT_EQ(LinkPageTarget(c.page, kLink), c.target) << c.name;
}

// Here an address is a link address only when its path is exactly "/link" and its query has a url
// parameter, in any position; the host and port play no part.
TEST(LinkPageTarget, OnlyLinkAddressesAreLinkPages) {
  const char* page = "<script>location.replace('http://t/x')</script>";
  struct Address {
    const char* address;
    bool link;
  } addresses[] = {
      {"http://www.sogou.com/link?url=A", true},
      {"http://127.0.0.1:8/link?type=2&url=A", true},
      {"http://h/link", false},
      {"http://h/link?u=A", false},
      {"http://h/a/link?url=A", false},
      {"http://h/linked?url=A", false},
  };
  // For any address these cases mark as no link address, LinkPageTarget returns "" even though the
  // page redirects.
  for (const Address& a : addresses) {
    EXPECT_EQ(IsLinkPageAddress(a.address), a.link) << a.address;
    EXPECT_EQ(LinkPageTarget(page, a.address).empty(), !a.link) << a.address;
  }
}

// Sixty-four doublings would ask for 2^64 bytes, so the test passes only if the joined text is cut
// short. The bound it checks is 17 KiB.
TEST(LinkPageTarget, ATextDoubledOverAndOverStaysBounded) {
  std::string script = "<script>var a = 'x';";
  for (int i = 0; i < 64; ++i) script += "a += a;";
  script += "location.replace(a)</script>";
  EXPECT_LE(LinkPageTarget(script, kLink).size(), 17u * 1024);
}

TEST(FollowLinkPages, FollowsAFewHopsAndStopsOnLoops) {
  // url=1 redirects by script to url=2, which redirects by meta refresh to /article, a page with
  // no redirect. url=loop redirects to itself.
  std::map<Text, Text> pages = {
      {"http://h/link?url=1", "<script>location.replace('/link?url=2')</script>"},
      {"http://h/link?url=2", "<meta http-equiv=refresh content=\"0;URL=/article\">"},
      {"http://h/article", "<title>A</title>"},
      {"http://h/link?url=loop", "<script>location.replace('/link?url=loop')</script>"},
  };
  int fetches = 0;
  // std::map's operator[] returns an empty page for addresses not listed.
  auto fetch = [&](const Text& address) {
    ++fetches;
    return pages[address];
  };
  Text address = "http://h/link?url=1";
  // The first page is passed in, so only url=2 and /article are fetched. The address argument is
  // updated in place to the final one.
  EXPECT_EQ(FollowLinkPages(address, pages[address], fetch), "<title>A</title>");
  EXPECT_EQ(address, "http://h/article");
  EXPECT_EQ(fetches, 2);
  fetches = 0;
  address = "http://h/link?url=loop";
  FollowLinkPages(address, pages[address], fetch);
  // The self-redirect is cut off after kMaxLinkPageHops fetches rather than when the repeat is
  // noticed.
  EXPECT_EQ(fetches, kMaxLinkPageHops);
  // An empty page (a failed fetch) ends the chain.
  address = "http://h/link?url=1";
  EXPECT_EQ(FollowLinkPages(address, "", fetch), "");
  EXPECT_EQ(address, "http://h/link?url=1");
}

}  // namespace
}  // namespace plexaro
