/*
 * Checks the search addresses built for each data source index. BuildSearchAddress picks a host
 * and page from the index and percent-encodes the query, with an optional intitle prefix and site
 * term. It then adds parameters for that source and ends with num. SearchPageAddress gives the
 * page alone, and PageAddress adds a page number. SearchCookieTemplate must yield fifteen pairs
 * that match their patterns in order. Hosts have defaults and can be redirected through
 * SearchHosts, as the loopback case does.
 */
#include "core/search_request.h"

#include <gtest/gtest.h>

#include <regex>

#include "web/gbk.h"

namespace plexaro {
namespace {

// Counts from 1 to 100 pass through unchanged; any other value, here 0, 101 and -5, is sent as
// num=20.
TEST(BuildSearchAddress, ResultCountOutsideOneToHundredAsksForTwenty) {
  struct Case {
    int count;
    const char* num;
  };
  const Case cases[] = {
      {0, "&num=20"}, {101, "&num=20"}, {-5, "&num=20"}, {1, "&num=1"}, {100, "&num=100"}};
  for (const auto& c : cases) {
    // The arguments are keyword, site limit, title flag, data source index and result count.
    Text address = BuildSearchAddress("k", "", false, 0, c.count);
    EXPECT_TRUE(address.ends_with(c.num)) << address;
  }
}

// Sources 0 and 2 use the web page, 1 the news page and 3 the weixin page; any other index, 4 or
// -1, gives an empty address.
TEST(BuildSearchAddress, FormsEachDataSource) {
  SearchHosts hosts;
  hosts.web = "127.0.0.1:8080";
  // With the flag set, the web source puts an encoded intitle: ahead of the query and adds tsn=1
  // and sourceid=inttime_day. The empty site limit adds no site term.
  EXPECT_EQ(BuildSearchAddress(gbk("中国"), "", true, 0, 10, hosts),
            "http://127.0.0.1:8080/web?query=intitle%3A%E4%B8%AD%E5%9B%BD&tsn=1&sourceid="
            "inttime_day&num=10");
  // A site limit with a scheme gives only its host, with its case kept. On the news source the
  // flag adds no intitle prefix; it switches mode=1 to mode=2 instead.
  EXPECT_EQ(BuildSearchAddress("a b", "http://Bbs.Example.com/x/y", true, 1, 10),
            "http://news.sogou.com/news?query=a%20b%20site%3ABbs.Example.com&mode=2&manual=true"
            "&sort=1&num=10");
  EXPECT_EQ(BuildSearchAddress("a", "", false, 1, 10),
            "http://news.sogou.com/news?query=a&mode=1&manual=true&sort=1&num=10");
  // Sources 2 and 3 add no site term even with a site limit. Source 2 is the web page with intitle
  // and an extra interation parameter.
  EXPECT_EQ(BuildSearchAddress("a", "example.com/path", true, 2, 10),
            "http://www.sogou.com/web?query=intitle%3Aa&tsn=1&sourceid=inttime_day&interation="
            "196648&num=10");
  EXPECT_EQ(BuildSearchAddress("a", "example.com", false, 3, 10),
            "http://weixin.sogou.com/weixin?query=a&tsn=1&sourceid=inttime_day&type=2&num=10");
  EXPECT_EQ(BuildSearchAddress("a", "", false, 4, 10), "");
  EXPECT_EQ(BuildSearchAddress("a", "", false, -1, 10), "");
}

// Without a scheme, everything before the first slash is the site: example.com/news/1.html becomes
// site%3Aexample.com.
TEST(BuildSearchAddress, SiteLimitWithoutSchemeTakesTextBeforeFirstSlash) {
  Text address = BuildSearchAddress("k", "example.com/news/1.html", false, 0, 20);
  EXPECT_NE(address.find("query=k%20site%3Aexample.com&"), Text::npos) << address;
}

// The &, = and space become %26, %3D and %20, while ., _ and - stay as they are.
TEST(BuildSearchAddress, EncodesEverythingButLettersDigitsDotUnderscoreDash) {
  Text address = BuildSearchAddress("a&b=c d.e_f-g", "", false, 0, 20);
  EXPECT_NE(address.find("query=a%26b%3Dc%20d.e_f-g&"), Text::npos) << address;
}

TEST(SearchPageAddress, NamesEachDataSourcesPageOnItsHost) {
  // The three hosts are web, news and weixin in that order, as the expected pages show.
  SearchHosts hosts{"w:1", "n:2", "x:3"};
  const char* expected[] = {"http://w:1/web", "http://n:2/news", "http://w:1/web",
                            "http://x:3/weixin"};
  for (int source = 0; source < 4; ++source) {
    EXPECT_EQ(SearchPageAddress(source, hosts), expected[source]);
    // Each built address must begin with its page followed directly by ?query=k&, so the page part
    // of both functions agrees.
    EXPECT_TRUE(BuildSearchAddress("k", "", false, source, 10, hosts)
                    .starts_with(Text(expected[source]) + "?query=k&"));
  }
  EXPECT_EQ(SearchPageAddress(0), "http://www.sogou.com/web");
  EXPECT_EQ(SearchPageAddress(4), "");
}

// Page 1 leaves the address unchanged; from page 2 on, &page=N is appended.
TEST(PageAddress, AppendsThePageFromTwoOn) {
  EXPECT_EQ(PageAddress("http://h/web?q=1", 1), "http://h/web?q=1");
  EXPECT_EQ(PageAddress("http://h/web?q=1", 2), "http://h/web?q=1&page=2");
  EXPECT_EQ(PageAddress("http://h/web?q=1", 3), "http://h/web?q=1&page=3");
}

// The template is split on "; ", and each pair must match its name and pattern in this order.
// SNUID must be the literal text #SNUID#, while most of the others are checked only for their
// shape.
TEST(SearchCookieTemplate, HasTheFifteenPairsInTheirForms) {
  std::vector<Text> pairs = SplitText(SearchCookieTemplate(), "; ");
  const std::pair<const char*, const char*> expected[] = {
      {"IPLOC", "[A-Z]{2}[0-9]{4}"},
      {"SUID", "[0-9A-F]{32}"},
      {"SMYUV", "[0-9]{16}"},
      {"ssuid", "[0-9]{10}"},
      {"wuid", "[A-Za-z0-9+/]{27}="},
      {"SUV", "[0-9]{25}"},
      {"browser_width", "1585"},
      {"browser_height", "733"},
      {"sct", "94"},
      {"ld", "[A-Za-z0-9]{54}@{10}"},
      {"SNUID", "#SNUID#"},
      {"usid", "[A-Za-z0-9]{16}"},
      {"ABTEST", "0\\|1417016545\\|v17"},
      {"LSTMV", "633%2C74"},
      {"LCLKINT", "412538"},
  };
  ASSERT_EQ(pairs.size(), std::size(expected));
  for (size_t i = 0; i < pairs.size(); ++i) {
    std::string pattern = std::string(expected[i].first) + "=" + expected[i].second;
    // regex_match needs the whole pair to match, so any extra character fails; the "|" signs of
    // the ABTEST value are escaped to stay literal.
    EXPECT_TRUE(std::regex_match(pairs[i], std::regex(pattern))) << pairs[i];
  }
}

}  // namespace
}  // namespace plexaro
