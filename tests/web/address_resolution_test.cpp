/*
 * Checks address resolution against one fixed base, using tables of the standard's normal and
 * abnormal examples. It also covers links as a search results page writes them, dot-segment
 * removal, and the split-and-join round trip. Each row is checked in a loop, and the reference is
 * streamed into the failure message so that a failing row names itself.
 */
#include "web/address_resolution.h"

#include <gtest/gtest.h>

namespace plexaro {
namespace {

// One row: the reference as a page writes it, and the absolute address it must resolve to against
// the base.
struct Case {
  const char* reference;
  const char* target;
};

// The base has a path parameter ";p" and a query "q", so the rows show what survives. "?y" keeps
// "d;p" but replaces the query, "#s" keeps both, and "" keeps the base whole.
constexpr const char* kBase = "http://a/b/c/d;p?q";

// RFC 3986, section 5.4.1.
const Case kNormal[] = {
    {"g:h", "g:h"},
    {"g", "http://a/b/c/g"},
    {"./g", "http://a/b/c/g"},
    {"g/", "http://a/b/c/g/"},
    {"/g", "http://a/g"},
    {"//g", "http://g"},
    {"?y", "http://a/b/c/d;p?y"},
    {"g?y", "http://a/b/c/g?y"},
    {"#s", "http://a/b/c/d;p?q#s"},
    {"g#s", "http://a/b/c/g#s"},
    {"g?y#s", "http://a/b/c/g?y#s"},
    {";x", "http://a/b/c/;x"},
    {"g;x", "http://a/b/c/g;x"},
    {"g;x?y#s", "http://a/b/c/g;x?y#s"},
    {"", "http://a/b/c/d;p?q"},
    {".", "http://a/b/c/"},
    {"./", "http://a/b/c/"},
    {"..", "http://a/b/"},
    {"../", "http://a/b/"},
    {"../g", "http://a/b/g"},
    {"../..", "http://a/"},
    {"../../", "http://a/"},
    {"../../g", "http://a/g"},
};

// RFC 3986, section 5.4.2 (strict parsing for "http:g").
const Case kAbnormal[] = {
    {"../../../g", "http://a/g"},
    {"../../../../g", "http://a/g"},
    {"/./g", "http://a/g"},
    {"/../g", "http://a/g"},
    {"g.", "http://a/b/c/g."},
    {".g", "http://a/b/c/.g"},
    {"g..", "http://a/b/c/g.."},
    {"..g", "http://a/b/c/..g"},
    {"./../g", "http://a/b/g"},
    {"./g/.", "http://a/b/c/g/"},
    {"g/./h", "http://a/b/c/g/h"},
    {"g/../h", "http://a/b/c/h"},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"g;x=1/../y", "http://a/b/c/y"},
    {"g?y/./x", "http://a/b/c/g?y/./x"},
    {"g?y/../x", "http://a/b/c/g?y/../x"},
    {"g#s/./x", "http://a/b/c/g#s/./x"},
    {"g#s/../x", "http://a/b/c/g#s/../x"},
    {"http:g", "http:g"},
};

TEST(ResolveAddress, NormalExamplesOfTheStandard) {
  for (const Case& c : kNormal)
    EXPECT_EQ(ResolveAddress(kBase, c.reference), c.target) << c.reference;
}

TEST(ResolveAddress, AbnormalExamplesOfTheStandard) {
  for (const Case& c : kAbnormal) {
    EXPECT_EQ(ResolveAddress(kBase, c.reference), c.target) << c.reference;
  }
}

TEST(ResolveAddress, SearchEngineLinks) {
  const Case cases[] = {
      {"/link?url=X&type=2", "https://www.sogou.com/link?url=X&type=2"},
      {"//weixin.sogou.com/p", "https://weixin.sogou.com/p"},
      {"http://other/x", "http://other/x"},
      {"a", "https://www.sogou.com/a"},
  };
  for (const Case& c : cases) {
    // The base carries a query and a fragment, so every row shows they are dropped unless the
    // reference brings its own.
    EXPECT_EQ(ResolveAddress("https://www.sogou.com/web?query=x#top", c.reference), c.target);
  }
  // A host without a path gains the root before a relative path.
  EXPECT_EQ(ResolveAddress("http://h", "g"), "http://h/g");
  EXPECT_EQ(ResolveAddress("http://h:8080", "?q"), "http://h:8080?q");
}

TEST(RemoveDotSegments, ExamplesOfTheStandard) {
  EXPECT_EQ(RemoveDotSegments("/a/b/c/./../../g"), "/a/g");
  EXPECT_EQ(RemoveDotSegments("mid/content=5/../6"), "mid/6");
  EXPECT_EQ(RemoveDotSegments("/.."), "/");
  EXPECT_EQ(RemoveDotSegments(""), "");
}

TEST(SplitAddress, TellsAbsentFromEmptyComponents) {
  AddressParts parts = SplitAddress("http://h?#");
  EXPECT_EQ(parts.scheme, "http");
  EXPECT_EQ(parts.authority, "h");
  // Presence and content are separate: "?" followed by nothing gives a present but empty query,
  // and the same holds for "#".
  EXPECT_TRUE(parts.hasQuery && parts.query.empty());
  EXPECT_TRUE(parts.hasFragment && parts.fragment.empty());
  // The flags let JoinAddress write the empty "?" and "#" back, so the round trip returns the
  // input unchanged.
  EXPECT_EQ(JoinAddress(parts), "http://h?#");
  AddressParts bare = SplitAddress("p/q");
  // With no colon, no leading "//", no "?" and no "#", every flag stays false and the whole string
  // is path.
  EXPECT_FALSE(bare.hasScheme || bare.hasAuthority || bare.hasQuery || bare.hasFragment);
  EXPECT_EQ(bare.path, "p/q");
}

}  // namespace
}  // namespace plexaro
