#include "core/result_page_kind.h"

#include <gtest/gtest.h>

#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

constexpr const char* kSearch = "https://www.sogou.com/web?query=q";

struct Case {
  const char* name;
  const char* page;  // UTF-8
  const char* address;
  bool verification;
  bool noResults;
};

const Case kCases[] = {
    {"results", "<div class=\"results\"><div class=\"rb\">r</div></div>", kSearch, false, false},
    {"antispider address", "", "https://www.sogou.com/antispider/?from=%2Fweb%3Fquery%3Dq", true,
     false},
    {"antispider path only at the start", "", "https://h/web?from=/antispider", false, false},
    {"verification form", "<form id=\"seccodeForm\" method=\"post\">", kSearch, true, false},
    {"verification input", "<input id='seccodeInput' type=text>", kSearch, true, false},
    {"too frequent", "<p>用户您好，您的访问过于频繁，为确认</p>", kSearch, true, false},
    {"unusual requests", "<p>检测到您网络中存在异常访问请求</p>", kSearch, true, false},
    {"other id", "<form id=\"seccodeFormX\">", kSearch, false, false},
    {"nothing found box", "<div id=\"noresult_part1_container\"><p>x</p></div>", kSearch, false,
     true},
    {"404 box", "<div class=\"main b404-box clearfix\">无结果</div>", kSearch, false, true},
    {"404 box in capitals", "<DIV CLASS='B404-BOX'></DIV>", kSearch, false, true},
    {"a longer class name", "<div class=\"b404-boxes\">x</div>", kSearch, false, false},
    {"the class name as text", "<p>b404-box</p>", kSearch, false, false},
};

TEST(ResultPageKind, TellsVerificationAndNoResultsPages) {
  for (const Case& c : kCases) {
    Text page = Utf8ToGbk(c.page);
    EXPECT_EQ(IsVerificationPage(page, c.address), c.verification) << c.name;
    EXPECT_EQ(IsNoResultsPage(page), c.noResults) << c.name;
  }
}

TEST(ResultPageKind, TextsAreMatchedAsGbkCharacters) {
  // The UTF-8 bytes of the text are not the page's text.
  EXPECT_FALSE(IsVerificationPage("您的访问过于频繁", kSearch));
  // Behind a lead byte the text's bytes are read as other characters: no match.
  Text text = gbk("您的访问过于频繁");
  EXPECT_TRUE(IsVerificationPage("x" + text, kSearch));
  EXPECT_FALSE(IsVerificationPage("\x81" + text, kSearch));
}

TEST(ResultPageKind, TheRealVerificationPage) {
  ByteSet page;
  ASSERT_TRUE(ReadWholeFile(PLEXARO_FIXTURES "/sogou/weixin-2017-antispider.html", page));
  EXPECT_TRUE(IsVerificationPage(Utf8ToGbk(page), "http://weixin.sogou.com/weixin?type=2"));
  EXPECT_FALSE(IsNoResultsPage(Utf8ToGbk(page)));
  ByteSet results;
  ASSERT_TRUE(ReadWholeFile(PLEXARO_FIXTURES "/sogou/web-2021-results.html", results));
  EXPECT_FALSE(IsVerificationPage(Utf8ToGbk(results), kSearch));
  EXPECT_FALSE(IsNoResultsPage(Utf8ToGbk(results)));
}

TEST(HasClass, MatchesWholeNames) {
  EXPECT_TRUE(HasClass("a b404-box", "b404-box"));
  EXPECT_TRUE(HasClass("\tb404-box\n", "b404-box"));
  EXPECT_FALSE(HasClass("b404-boxx", "b404-box"));
  EXPECT_FALSE(HasClass("", "b404-box"));
}

}  // namespace
}  // namespace plexaro
