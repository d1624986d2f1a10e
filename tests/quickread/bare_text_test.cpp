/*
 * Checks BareText against fixed cases and against reference::BareTextByPatterns on random markup.
 * BareText drops tags, drops anchors together with their link text, and drops white space. The
 * file then checks BareTextIndex: the part it gives for a byte range must equal BareText of those
 * bytes, and its containment and hashes must follow the bare bytes. Last, BareRef pieces must
 * compare and hash as their joined bytes.
 */
#include "quickread/bare_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "reference_extractor.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

TEST(BareText, RemovesTagsLinksAndWhiteSpace) {
  struct Case {
    const char* what;
    Text html;
    Text expected;
  };
  // In the double-byte cases the lead byte 0x81 takes the next byte into one character. A "<" or
  // ">" in that trail position therefore neither opens nor closes a tag.
  const Case cases[] = {
      {"tags go, content stays", "<div class=x><p>one</p> two</div>", "onetwo"},
      {"an anchor goes with its link text", "a<a href=x>link</a>b", "ab"},
      {"anchor in capitals", "a<A HREF=x>link</A>b", "ab"},
      {"an anchor without its end is an ordinary tag", "<a href=x>link", "link"},
      {"\"<a\" without the space is an ordinary tag", "<a>link</a>", "link"},
      {"the anchor runs to the first /a>, not its own", "<a x>1</a>2</a>3", "23"},
      {"every white-space byte", "x \t\r\n\v\fy", "xy"},
      {"a lone < stays", "a < b", "a<b"},
      {"< then > as the only character stays", "<>", "<>"},
      {"the lazy part takes a character first", "<>>x", "x"},
      {"an anchor needs a character before /a>", "<a /a>x", "x"},
      {"full-width space is not white space", gbk("甲　乙"), gbk("甲　乙")},
      {"a > as a trail byte ends no tag", "<b\x81>c>d", "d"},
      {"a < as a trail byte starts no tag", "\x81<b>", "\x81<b>"},
      {"lone lead byte at the end", "<b>x</b>\x81", "x\x81"},
      {"NUL bytes are text", Text("<b>\0x</b>", 9), Text("\0x", 2)},
      {"empty", "", ""},
  };
  // Each case runs through both the implementation and the pattern reference, so a mismatch shows
  // which of the two broke.
  for (const Case& c : cases) {
    EXPECT_EQ(BareText(c.html), c.expected) << c.what;
    EXPECT_EQ(reference::BareTextByPatterns(c.html), c.expected) << c.what << " (patterns)";
  }
}

// Random bytes drawn from the pieces that decide tag edges.
Text RandomMarkup(std::mt19937& random, size_t pieces) {
  // The pieces place the bytes that decide tag edges next to each other: lead bytes before "<",
  // ">" and "/", anchor openers and closers in both cases, white space, and a NUL.
  static const char* const kPieces[] = {
      "<",     ">",     "<a ",   "<A ",    "/a>",        "/A>",      "</a>", " ",
      "\r\n",  "\t",    "x",     "yz",     "div",        "\xB0\xA1", "\x81", "\x81<",
      "\xFE>", "\x81/", "<div>", "</div>", "<a href=1>", "=",        "\0"};
  Text out;
  for (size_t i = 0; i < pieces; ++i) {
    const char* piece = kPieces[random() % std::size(kPieces)];
    // The last piece is an empty C string, so appending it would add nothing; a real NUL byte is
    // pushed instead.
    if (*piece == '\0') {
      out.push_back('\0');
    } else {
      out += piece;
    }
  }
  return out;
}

TEST(BareText, AgreesWithThePatternsOnRandomMarkup) {
  std::mt19937 random(11);
  // The 3000 rounds use up to 39 pieces each. The fixed seed makes any failure repeat, and ASSERT
  // stops at the first differing page, printing it.
  for (int round = 0; round < 3000; ++round) {
    const Text html = RandomMarkup(random, random() % 40);
    ASSERT_EQ(BareText(html), reference::BareTextByPatterns(html))
        << ::testing::PrintToString(html);
  }
}

TEST(BareTextIndex, PartsEqualTheBareTextOfTheirBytes) {
  std::mt19937 random(12);
  for (int round = 0; round < 300; ++round) {
    const Text page = RandomMarkup(random, 10 + random() % 60);
    BareTextIndex index(page);
    for (int part = 0; part < 40; ++part) {
      // Both ends range over 0 to size inclusive, so empty parts and whole-page parts occur.
      size_t a = random() % (page.size() + 1), b = random() % (page.size() + 1);
      if (a > b) std::swap(a, b);
      // Element starts are "<" and element ends follow ">", the cases the index speeds up.
      if (part % 2 == 0) {
        a = page.find('<', a);
        b = page.find('>', b);
        if (a == Text::npos || b == Text::npos || a > b) continue;
        ++b;
      }
      // The index's part must equal BareText run afresh on the substring, so nothing before a can
      // change the result.
      ASSERT_EQ(index.Of(a, b).ToText(), BareText(std::string_view(page).substr(a, b - a)))
          << ::testing::PrintToString(page) << " [" << a << ", " << b << ")";
    }
  }
}

TEST(BareTextIndex, ContainmentAndHashFollowTheBytes) {
  // Offsets: 0 to 34 is the first outer div, whose bare text is "abc" then "bc". 15 to 28 is the
  // inner "<div>bc</div>", and 34 to the end is the last "<p>abc</p>".
  const Text page = "<div><p>abc</p><div>bc</div></div><p>abc</p>";
  BareTextIndex index(page);
  const BareRef outer = index.Of(0, 34), inner = index.Of(15, 28);
  const BareRef last = index.Of(34, page.size());
  auto text = [](std::string_view t) { return BareRef(t); };
  EXPECT_EQ(outer.ToText(), "abcbc");
  EXPECT_EQ(inner.ToText(), "bc");
  EXPECT_TRUE(index.Contains(outer, inner));
  // Containment works on bare text, so "cb" is found across the join of "abc" and "bc".
  EXPECT_TRUE(index.Contains(outer, text("cb")));
  EXPECT_FALSE(index.Contains(inner, outer));
  // An empty text is inside a nonempty part, but an empty outer text contains nothing, not even
  // the empty text.
  EXPECT_TRUE(index.Contains(inner, text("")));
  EXPECT_FALSE(index.Contains(text(""), text("")));
  // A part of the page and a BareRef of the same bytes held elsewhere hash and compare equal.
  EXPECT_EQ(index.Hash(last), index.Hash(text("abc")));
  EXPECT_TRUE(last == text("abc"));
  EXPECT_EQ(index.Hash(index.Of(11, 28)), index.Hash(inner));  // "</p>" adds nothing
  // A character is never matched from its second byte.
  EXPECT_FALSE(index.Contains(text("\xB0\xA1"), text("\xA1")));
}

// Each "<div>" hides inside a comment-like tag of the walk from the page start, so each
// element gets a walk of its own; together their bare texts fill several blocks of the
// index's storage, and parts reach across them.
TEST(BareTextIndex, ManyWalksKeepTheirBytesAndHashes) {
  // Each of the 700 elements is "<!--", then "<div>", then its number and 1000 copies of one
  // letter. starts holds each "<div>" offset, plus the page end as a final entry.
  Text page;
  std::vector<size_t> starts;
  for (int k = 0; k < 700; ++k) {
    page += "<!--";
    starts.push_back(page.size());
    page += "<div>" + std::to_string(k) + Text(1000, char('a' + k % 26));
  }
  starts.push_back(page.size());
  BareTextIndex index(page);
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    for (size_t span : {size_t(1), size_t(3)}) {
      // span 1 covers one element and span 3 covers three; near the end of the page the upper
      // bound is clamped to the page end.
      const size_t a = starts[k], b = starts[std::min(k + span, starts.size() - 1)];
      const Text own = BareText(std::string_view(page).substr(a, b - a));
      const BareRef part = index.Of(a, b);
      ASSERT_EQ(part.ToText(), own) << "[" << a << ", " << b << ")";
      // A part spread across storage blocks must hash like its bare text copied into one piece.
      ASSERT_EQ(index.Hash(part), index.Hash(BareRef(own))) << "[" << a << ", " << b << ")";
    }
  }
  // The part from starts[0] to starts[699] covers elements 0 through 698, so it holds last. first
  // holds only element 0's number and letters.
  const BareRef first = index.Of(starts[0], starts[1]), last = index.Of(starts[698], starts[699]);
  EXPECT_TRUE(index.Contains(index.Of(starts[0], starts[699]), last));
  EXPECT_FALSE(index.Contains(first, last));
}

TEST(BareRef, PiecesCompareAndHashAsTheirBytes) {
  const Text one = "abcdef", two = "abc", three = "def";
  BareRef joined;
  // Add returns true while the ref takes the piece.
  ASSERT_TRUE(joined.Add(two));
  ASSERT_TRUE(joined.Add(three));
  EXPECT_EQ(joined.PieceCount(), 2u);
  EXPECT_TRUE(joined == BareRef(one));
  EXPECT_FALSE(joined == BareRef(std::string_view("abcdeg")));
  // The index over an empty page is used only to hash refs that do not come from it.
  BareTextIndex index("");
  EXPECT_EQ(index.Hash(joined), index.Hash(BareRef(one)));
  // Slices that continue each other become one.
  BareRef halves;
  halves.Add(std::string_view(one).substr(0, 3));
  halves.Add(std::string_view(one).substr(3));
  EXPECT_EQ(halves.PieceCount(), 1u);
  BareRef full;
  // Separate one-byte literals never continue each other, so each Add here makes a new piece.
  // After three pieces, the next Add returns false.
  for (const char* piece : {"a", "b", "c"}) ASSERT_TRUE(full.Add(std::string_view(piece, 1)));
  EXPECT_FALSE(full.Add("d"));
}

}  // namespace
}  // namespace plexaro
