/*
 * Checks FixLinks, which changes the page passed in and returns a rewritten copy. Every "href="
 * and "src=" value in the returned copy is made absolute from the page address or a <base>
 * element, and "&amp;" is decoded. The page passed in keeps relative values: it only gets blanks
 * around "=" removed and a src filled in for each lazy image. The cases cover quote styles,
 * relative forms, schemes, GBK text, unfinished input and the event pump hook. The second
 * namespace block compares the resolved images with reference::ResolveLazyImages on fixture pages
 * and on random image pages.
 */
#include "quickread/link_fixing.h"

#include <gtest/gtest.h>

#include "quickread/reference_lazy_images.h"
#include "web/event_pump.h"
#include "web/files.h"
#include "web/gbk.h"

#include <random>

namespace plexaro {
namespace {

constexpr std::string_view kPage = "http://h.com/a/b.html";

// FixLinks rewrites its page argument in place, so each case passes a copy and keeps only the
// returned text.
Text Fix(std::string_view address, std::string_view page) {
  Text inOut(page);
  return FixLinks(address, inOut);
}

struct Case {
  const char* page;
  const char* fixed;
};

void ExpectFixed(std::string_view address, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(Fix(address, c.page), c.fixed) << c.page;
}

TEST(FixLinks, RelativeValuesOfEveryFormInEveryQuoteStyle) {
  // Resolution only joins text. "/x" goes after the root, while "x" and "../x" go after the
  // directory, with ".." kept as is. "?q" and "#f" go after the whole page address, and "//host"
  // takes the page's scheme. An empty value becomes the directory.
  ExpectFixed(kPage, {
                         {R"(<a href="/x">)", R"(<a href="http://h.com/x">)"},
                         {R"(<a href="x">)", R"(<a href="http://h.com/a/x">)"},
                         {R"(<a href="../x">)", R"(<a href="http://h.com/a/../x">)"},
                         {R"(<a href="?q=1">)", R"(<a href="http://h.com/a/b.html?q=1">)"},
                         {R"(<a href="#f">)", R"(<a href="http://h.com/a/b.html#f">)"},
                         {R"(<img src="//cdn.net/i.jpg">)", R"(<img src="http://cdn.net/i.jpg">)"},
                         {R"(<img src='/i.png'>)", R"(<img src='http://h.com/i.png'>)"},
                         {R"(<a href='x'>)", R"(<a href='http://h.com/a/x'>)"},
                         {R"(<a href='?q'>)", R"(<a href='http://h.com/a/b.html?q'>)"},
                         {R"(<a href='#f'>)", R"(<a href='http://h.com/a/b.html#f'>)"},
                         {R"(<a href='//c.net/x'>)", R"(<a href='http://c.net/x'>)"},
                         {"<a href=x>", "<a href=http://h.com/a/x>"},
                         {"<a href=/x>", "<a href=http://h.com/x>"},
                         {"<a href=../x>", "<a href=http://h.com/a/../x>"},
                         {"<a href=#f>", "<a href=http://h.com/a/b.html#f>"},
                         {"<a href=?q>", "<a href=http://h.com/a/b.html?q>"},
                         {"<img src=//c.net/i>", "<img src=http://c.net/i>"},
                         {R"(<a href="">)", R"(<a href="http://h.com/a/">)"},
                     });
}

TEST(FixLinks, AbsoluteValuesStayAsTheyWere) {
  // Values that carry a scheme are kept byte for byte; this list covers http, https, javascript,
  // mailto, data and ftp.
  ExpectFixed(kPage, {
                         {R"(<a href="http://o.com/x">)", R"(<a href="http://o.com/x">)"},
                         {R"(<a href='https://o.com/x'>)", R"(<a href='https://o.com/x'>)"},
                         {"<a href=http://o.com/x>", "<a href=http://o.com/x>"},
                         {"<img src=https://o.com/i>", "<img src=https://o.com/i>"},
                         {R"x(<a href="javascript:go(1)">)x", R"x(<a href="javascript:go(1)">)x"},
                         {R"(<a href='mailto:a@b.c'>)", R"(<a href='mailto:a@b.c'>)"},
                         {R"(<img src="data:image/gif;base64,R0l=">)",
                          R"(<img src="data:image/gif;base64,R0l=">)"},
                         {"<a href=ftp://o.com/f>", "<a href=ftp://o.com/f>"},
                     });
}

TEST(FixLinks, MixedPageFixesEachValueOnce) {
  const char* page = R"(<a href="x.html">1</a><a href='/y'>2</a><a href=z>3</a>)"
                     R"(<a href="http://o.com/">4</a><img src='#t'>)";
  EXPECT_EQ(Fix(kPage, page),
            R"(<a href="http://h.com/a/x.html">1</a><a href='http://h.com/y'>2</a>)"
            R"(<a href=http://h.com/a/z>3</a><a href="http://o.com/">4</a>)"
            R"(<img src='http://h.com/a/b.html#t'>)");
}

TEST(FixLinks, CaseOfNamesAndOfTheEntity) {
  // Entities are decoded in a single left-to-right pass. In "a&amp;amp;b" the first "&amp;"
  // becomes "&" and the "amp;" after it stays as text, giving "a&amp;b".
  ExpectFixed(kPage, {
                         // The attribute names compare exactly; the entity ignores case.
                         {R"(<A HREF="x">)", R"(<A HREF="x">)"},
                         {"a&amp;b&AMP;c", "a&b&c"},
                         {"a&amp;amp;b", "a&amp;b"},
                     });
}

TEST(FixLinks, BlanksAroundEqualsAndTextOutsideTags) {
  // Blanks around "=" are removed in the output. Matching ignores tag boundaries, so a src= inside
  // a script string and a bare src= in running text are rewritten too.
  ExpectFixed(kPage, {
                         {R"(<a href = "x">)", R"(<a href="http://h.com/a/x">)"},
                         {R"(<script>s="src='i.js'";</script>)",
                          R"(<script>s="src='http://h.com/a/i.js'";</script>)"},
                         {"write src=x here", "write src=http://h.com/a/x here"},
                     });
}

TEST(FixLinks, BaseElementReplacesRootAndDirectory) {
  ExpectFixed(kPage, {
                         {R"(<base href="http://b.com/d"><a href="x">)",
                          R"(<base href="http://b.com/d"><a href="http://b.com/d/x">)"},
                         {R"(<base href="http://b.com/d"><a href="/x">)",
                          R"(<base href="http://b.com/d"><a href="http://b.com/d/x">)"},
                         {R"(<base href="http://b.com/d/"><a href=x>)",
                          R"(<base href="http://b.com/d/"><a href=http://b.com/d/x>)"},
                         {R"(<base href="http://b.com/d/"><a href="?q">)",
                          R"(<base href="http://b.com/d/"><a href="http://b.com/d/?q">)"},
                         {R"(<base href="https://b.com/"><img src="//c.net/i">)",
                          R"(<base href="https://b.com/"><img src="https://c.net/i">)"},
                         // In-page anchors keep pointing at the page itself.
                         {R"(<base href="http://b.com/d/"><a href="#f">)",
                          R"(<base href="http://b.com/d/"><a href="http://h.com/a/b.html#f">)"},
                     });
}

TEST(FixLinks, AddressesWithoutPathOrWithSlashesInTheQuery) {
  // An address without a path gets "/" as its directory.
  ExpectFixed("http://h.com", {{R"(<a href="x">)", R"(<a href="http://h.com/x">)"}});
  ExpectFixed("http://h.com/s.php?u=a/b#c/d",
              {{R"(<a href="x">)", R"(<a href="http://h.com/x">)"},
               {R"(<a href="?p=2">)", R"(<a href="http://h.com/s.php?p=2">)"}});
  // The port stays in the root, and a "//" value takes the page's https scheme.
  ExpectFixed("https://h.com:8443/a/", {{R"(<a href="/x">)", R"(<a href="https://h.com:8443/x">)"},
                                        {R"(<img src="//c/i">)", R"(<img src="https://c/i">)"}});
}

TEST(FixLinks, LazyImagesGetTheirAddressAsSrc) {
  // src gets a nonempty zoomfile first, else file; real_src and data-src also supply it. An
  // existing SRC is replaced and its name written in lower case. A missing src is added before the
  // tag's end, before "/>" as well. Repeated images are each resolved on their own.
  ExpectFixed(kPage, {
                         // "data-src" holds "src=" too, so it is made absolute as well.
                         {R"(<img data-src="p.jpg">)",
                          R"(<img data-src="http://h.com/a/p.jpg" src="http://h.com/a/p.jpg">)"},
                         {R"(<img data-src="p.jpg"/>)",
                          R"(<img data-src="http://h.com/a/p.jpg" src="http://h.com/a/p.jpg"/>)"},
                         {R"(<img file="f.jpg" zoomfile="z.jpg" src="ph.gif">)",
                          R"(<img file="f.jpg" zoomfile="z.jpg" src="http://h.com/a/z.jpg">)"},
                         {R"(<IMG real_src='/r.jpg' SRC='ph.gif'>)",
                          R"(<IMG real_src='http://h.com/r.jpg' src='http://h.com/r.jpg'>)"},
                         {R"(<img zoomfile="" file=f.jpg src=ph.gif>)",
                          R"(<img zoomfile="" file=f.jpg src=http://h.com/a/f.jpg>)"},
                         {R"(<img src="s.jpg">)", R"(<img src="http://h.com/a/s.jpg">)"},
                         {R"(<img data-src="1.jpg"><img data-src="1.jpg"><img data-src="2.jpg">)",
                          R"(<img data-src="http://h.com/a/1.jpg" src="http://h.com/a/1.jpg">)"
                          R"(<img data-src="http://h.com/a/1.jpg" src="http://h.com/a/1.jpg">)"
                          R"(<img data-src="http://h.com/a/2.jpg" src="http://h.com/a/2.jpg">)"},
                     });
}

TEST(FixLinks, PageReceivesTheTextBeforeAddressesAreRewritten) {
  // The spaced "data-src =" shows what the in-out page gets: blanks around "=" removed and src
  // added, with values still relative and "&amp;" still encoded. Only the returned text is
  // absolute and decoded.
  Text page = R"(<img data-src = "p.jpg"><a href="x?a&amp;b">)";
  Text fixed = FixLinks(kPage, page);
  EXPECT_EQ(page, R"(<img data-src="p.jpg" src="p.jpg"><a href="x?a&amp;b">)");
  EXPECT_EQ(fixed, R"(<img data-src="http://h.com/a/p.jpg" src="http://h.com/a/p.jpg">)"
                   R"(<a href="http://h.com/a/x?a&b">)");
}

TEST(FixLinks, DoubleByteTextIsNeverCutOrMatchedInside) {
  // 0x81 0x73 is one character whose second byte is "s": no "src=" starts there.
  const Text trailS = "\x81src=\"x\"";
  EXPECT_EQ(Fix(kPage, trailS), trailS);
  // GBK characters inside the value and around it are kept whole while the value is made absolute.
  const Text chinese = gbk("<a href=\"页.html\">链接</a>");
  EXPECT_EQ(Fix(kPage, chinese), gbk("<a href=\"http://h.com/a/页.html\">链接</a>"));
  // A full-width "ｓｒｃ＝" the page itself holds is left alone unless it precedes an
  // absolute value.
  EXPECT_EQ(Fix(kPage, gbk("ｓｒｃ＝\"x\"")), gbk("ｓｒｃ＝\"x\""));
}

TEST(FixLinks, MalformedInputGivesADefinedResult) {
  // An unfinished value runs to the end of the page and is still resolved. An empty value at the
  // end of the input becomes the directory.
  ExpectFixed(kPage, {
                         {"", ""},
                         {R"(<img data-src="p.jpg)", R"(<img data-src="http://h.com/a/p.jpg)"},
                         {"<img data-src=", "<img data-src=http://h.com/a/"},
                         {"src=", "src=http://h.com/a/"},
                         {"<a href=\"x", "<a href=\"http://h.com/a/x"},
                     });
  using namespace std::string_literals;
  // An embedded NUL stays part of the value, and a final lone lead byte is copied unchanged.
  EXPECT_EQ(Fix(kPage, "<a href=\"x\0y\">\x81"s), "<a href=\"http://h.com/a/x\0y\">\x81"s);
}

TEST(FixLinks, PumpsEventsWhileItWorks) {
  int pumps = 0;
  // The hook counts the pumps. Setting it back to empty afterwards keeps later tests on this
  // thread from calling a lambda whose captured counter is gone.
  SetThreadPumpHook([&] { ++pumps; });
  Fix(kPage, R"(<img data-src="1.jpg"><img file="2.jpg">)");
  SetThreadPumpHook({});
  EXPECT_GE(pumps, 2 + 3);  // each image, each pass
}

}  // namespace
}  // namespace plexaro

namespace plexaro {
namespace {

// The page FixLinks hands back before rewriting addresses holds the resolved images.
Text ResolvedImages(const Text& page) {
  // Only the page passed in matters here; the returned absolute text is thrown away.
  Text inOut = page;
  FixLinks("http://h.com/a/b.html", inOut);
  return inOut;
}

// Builds random pages from image attribute pieces in mixed case and quoting. Stray quotes, "=",
// closings and GBK bytes are mixed in so the resolver meets its edge cases.
Text ImageSoup(std::mt19937& random, size_t pieces) {
  static const std::vector<std::string> kPieces = {"<img ",
                                                   "<IMG ",
                                                   " file=a",
                                                   " FILE=\"b c\"",
                                                   " zoomfile=''",
                                                   " zoomfile=z",
                                                   " data-src='d'",
                                                   " real_src= r ",
                                                   " src=s",
                                                   " file=\"\"",
                                                   ">",
                                                   "/>",
                                                   "</img>",
                                                   "<p>",
                                                   "x",
                                                   " ",
                                                   "\"",
                                                   "'",
                                                   "\xB0\xA1",
                                                   "\x81",
                                                   "<div class=x>",
                                                   "</div>",
                                                   "=",
                                                   " file=a>"};
  std::uniform_int_distribution<size_t> pick(0, kPieces.size() - 1);
  Text page;
  for (size_t i = 0; i < pieces; ++i) page += kPieces[pick(random)];
  return page;
}

// Whether some image element begins inside another one (nested by "</img>" closings,
// or sharing one ">"). An image inside an image element already rewritten is left as it
// stands, where the reference searched for its text again in the rest of the page.
bool ImagesNest(const Text& page) {
  // Elements are collected from the page after the same NormalizeEquals the reference gets,
  // limited to img elements with one of the four lazy attributes, and indexed 1 to n.
  QuickReadTagObject tags;
  const long n = tags.CollectAll(TagObject::NormalizeEquals(page), "img",
                                 {"zoomfile", "file", "data-src", "real_src"});
  const char* end = nullptr;
  for (long i = 1; i <= n; ++i) {
    const std::string_view element = tags.ElementView(i);
    // end tracks the farthest end of the elements seen so far, so an element starting before it
    // begins inside an earlier one.
    if (end && element.data() < end) return true;
    end = std::max(end ? end : element.data(), element.data() + element.size());
  }
  return false;
}

TEST(FixLinks, ResolvesLazyImagesAsTheReference) {
  std::vector<Text> pages;
  // The two fixture pages are stored as UTF-8 and turned into GBK, the encoding the other cases
  // use. Random pages then make up 2000 in all; pages where images nest are skipped because there
  // the two results differ.
  for (const char* name : {"web-2021-results.html", "weixin-2017-articles.html"}) {
    ByteSet bytes;
    ASSERT_TRUE(ReadWholeFile(Text(PLEXARO_FIXTURES "/sogou/") + name, bytes));
    pages.push_back(Utf8ToGbk(bytes));
  }
  std::mt19937 random(31);
  while (pages.size() < 2000) {
    Text page = ImageSoup(random, 40);
    if (!ImagesNest(page)) pages.push_back(std::move(page));
  }
  for (const Text& page : pages) {
    // The reference gets the page already passed through NormalizeEquals. A failure prints the
    // first 300 bytes of the page.
    ASSERT_EQ(ResolvedImages(page), reference::ResolveLazyImages(TagObject::NormalizeEquals(page)))
        << page.substr(0, 300);
  }
}

}  // namespace
}  // namespace plexaro
