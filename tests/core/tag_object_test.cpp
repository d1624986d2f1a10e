/*
 * Tests TagObject, which finds elements in GBK pages by tag name, attributes, a content filter and
 * an index, together with its helpers. FindElement returns one element as text, or with kCollect
 * records every match and returns their count as text. CollectAll also records, and ElementText,
 * ElementCount and CollectedText read the record, while LastResult keeps only the last single
 * find. A single find leaves the record alone, and a copy holds its own. Attribute reads or sets
 * one value, AttributeMatches compares a value by mode, and NormalizeEquals removes blanks around
 * "=".
 */
#include "core/tag_object.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "web/files.h"
#include "web/gbk.h"
#include "web/regex.h"

namespace plexaro {
namespace {

// One single-element find and what it must return.
struct FindCase {
  // Only a label for failure messages.
  const char* what;
  Text page;
  Text tag = "div";
  std::vector<Text> names = {};
  std::vector<Text> values = {};
  Text filter = "";
  int mode = 0;
  bool all = false;
  // Both 0 and 1 pick the first match; higher numbers count matches in page order.
  long index = 0;
  bool ignoreCase = true;
  bool inner = false;
  bool letterOnly = false;
  // Raw keeps the page's bytes as written; otherwise blanks around "=" are removed, as
  // NormalizeEquals does.
  bool keepRaw = false;
  Text expected;
};

// Runs the find through the query and through the positional form, which must agree.
Text RunFind(TagObject& tags, const FindCase& c) {
  // The designated-initialiser query and the long positional list must give the same text, so
  // every case checks both forms.
  const Text byQuery = tags.FindElement(c.page, c.tag,
                                        {.attributeNames = c.names,
                                         .attributeValues = c.values,
                                         .contentFilter = c.filter,
                                         .matchMode = c.mode,
                                         .allAttributes = c.all,
                                         .index = c.index,
                                         .ignoreCase = c.ignoreCase,
                                         .innerOnly = c.inner,
                                         .letterOnly = c.letterOnly,
                                         .keepRaw = c.keepRaw});
  EXPECT_EQ(byQuery, tags.FindElement(c.page, c.tag, c.names, c.values, c.filter, c.mode, c.all,
                                      c.index, c.ignoreCase, c.inner, c.letterOnly, c.keepRaw))
      << c.what;
  return byQuery;
}

TEST(FindElement, FindsTheElementTheOptionsDescribe) {
  // Upper-case tag and attribute names match only while case is ignored; with ignoreCase false the
  // same query finds nothing.
  const Text capitals = "<p>x</p><DIV CLASS=\"results\"><b>hit</b></DIV>";
  // A class with two words: mode 0 compares the whole value and fails, while mode 1 accepts a part
  // of it.
  const Text classes = "<div class=\"results other\">r</div>";
  // One div with only class=a, one with only id=b and one with both, to tell any-attribute
  // matching from all-attribute matching.
  const Text pair = "<div class=a>1</div><div id=b>2</div><div class=a id=b>3</div>";
  // With no conditions the first element of the tag matches. A tag name must end at a non-name
  // character, so "a" passes over abbr and a2. An element runs to the closing tag that balances
  // it, past nested ones. An element with no closing tag, or a self-closing one, is just its
  // opening tag, and innerOnly then gives empty text. A value missing from values is empty, which
  // asks only that the attribute be present.
  const FindCase cases[] = {
      {.what = "capitals, ignoring case",
       .page = capitals,
       .names = {"class"},
       .values = {"results"},
       .expected = "<DIV CLASS=\"results\"><b>hit</b></DIV>"},
      {.what = "capitals, case kept",
       .page = capitals,
       .names = {"class"},
       .values = {"results"},
       .ignoreCase = false,
       .expected = ""},
      {.what = "nested divs: up to its own closing tag",
       .page = "<div id=a><div>1</div><div>2</div></div><div>after</div>",
       .expected = "<div id=a><div>1</div><div>2</div></div>"},
      {.what = "a skips abbr and a2",
       .page = "<abbr>x</abbr><a2>z</a2><a>y</a>",
       .tag = "a",
       .expected = "<a>y</a>"},
      {.what = "a with attributes",
       .page = "<abbr title=t>x</abbr><a href=\"u\">y</a>",
       .tag = "a",
       .expected = "<a href=\"u\">y</a>"},
      {.what = "no closing tag", .page = "<div class=x>text", .expected = "<div class=x>"},
      {.what = "no closing tag, inner", .page = "<div class=x>text", .inner = true, .expected = ""},
      {.what = "self-closing", .page = "<div/><div>x</div>", .expected = "<div/>"},
      {.what = "self-closing, inner", .page = "<div/><div>x</div>", .inner = true, .expected = ""},
      {.what = "inner",
       .page = "<div><div>in</div></div>",
       .inner = true,
       .expected = "<div>in</div>"},
      {.what = "index 2",
       .page = "<p>1</p><p>2</p><p>3</p>",
       .tag = "p",
       .index = 2,
       .expected = "<p>2</p>"},
      {.what = "index past the last",
       .page = "<p>1</p><p>2</p>",
       .tag = "p",
       .index = 3,
       .expected = ""},
      {.what = "normalised",
       .page = "<a href =\t\"x\">y</a>",
       .tag = "a",
       .expected = "<a href=\"x\">y</a>"},
      {.what = "raw",
       .page = "<a href = \"x\">y</a>",
       .tag = "a",
       .keepRaw = true,
       .expected = "<a href = \"x\">y</a>"},
      {.what = "class with a second name, mode 0",
       .page = classes,
       .names = {"class"},
       .values = {"results"},
       .expected = ""},
      {.what = "class with a second name, mode 1",
       .page = classes,
       .names = {"class"},
       .values = {"results"},
       .mode = 1,
       .expected = classes},
      {.what = "mode 0 trims blanks and ignores case",
       .page = "<div class=\" Results \">r</div>",
       .names = {"class"},
       .values = {"results"},
       .expected = "<div class=\" Results \">r</div>"},
      {.what = "single-quoted and unquoted values",
       .page = "<div id='a'>1</div><div id=b>2</div>",
       .names = {"id"},
       .values = {"b"},
       .expected = "<div id=b>2</div>"},
      {.what = "empty wanted value: the attribute is present",
       .page = "<base target=_blank><base href=\"http://h/\">",
       .tag = "base",
       .names = {"href"},
       .expected = "<base href=\"http://h/\">"},
      {.what = "one of the attributes",
       .page = pair,
       .names = {"class", "id"},
       .values = {"a", "b"},
       .expected = "<div class=a>1</div>"},
      {.what = "all attributes",
       .page = pair,
       .names = {"class", "id"},
       .values = {"a", "b"},
       .all = true,
       .expected = "<div class=a id=b>3</div>"},
      {.what = "missing values are empty: presence",
       .page = pair,
       .names = {"class", "id"},
       .values = {"zz"},
       .all = true,
       .expected = ""},
      {.what = "content filter, any word",
       .page = "<div class=a>1</div><div data-x class=b>2</div>",
       .filter = "DATA-X|zzz",
       .expected = "<div data-x class=b>2</div>"},
      {.what = "content filter, every word",
       .page = "<div data-x>1</div><div data-x class=b>2</div>",
       .filter = "data-x|class=b",
       .all = true,
       .expected = "<div data-x class=b>2</div>"},
      {.what = "content filter without words",
       .page = "<div>1</div>",
       .filter = "|",
       .expected = "<div>1</div>"},
      {.what = "any tag",
       .page = "<!-- c --><span>s<span>t</span></span>",
       .tag = "",
       .expected = "<!-- c -->"},
      {.what = "any tag, letters only",
       .page = "<!-- c --><span>s<span>t</span></span>",
       .tag = "",
       .letterOnly = true,
       .expected = "<span>s<span>t</span></span>"},
      {.what = "any tag, letters only, index counts only letter tags",
       .page = "<!doctype html><b>1</b><i>2</i>",
       .tag = "",
       .index = 2,
       .letterOnly = true,
       .expected = "<i>2</i>"},
      {.what = "any tag skips closing tags",
       .page = "</b><i>2</i>",
       .tag = "",
       .expected = "<i>2</i>"},
      {.what = "any tag broken across lines",
       .page = "<div\r\nclass='x' id=y>1<div>2</div></div>",
       .tag = "",
       .expected = "<div\r\nclass='x' id=y>1<div>2</div></div>"},
      {.what = "attribute after a line break",
       .page = "<div id=a>0</div><div\r\n\tclass=\"results\">1</div>",
       .names = {"class"},
       .values = {"results"},
       .expected = "<div\r\n\tclass=\"results\">1</div>"},
      {.what = "tag name not lower-cased when case is kept",
       .page = "<div>1</div><DIV>2<DIV>3</DIV></DIV>",
       .tag = "DIV",
       .ignoreCase = false,
       .expected = "<DIV>2<DIV>3</DIV></DIV>"},
      {.what = "a closing tag inside the opening tag",
       .page = "<div title=\"</div>\">x</div>",
       .expected = "<div title=\"</div>"},
  };
  // Filter words split at "|", match in any case and need only one word unless all is set; "|"
  // alone holds no word and passes every tag. An empty tag name takes any tag, a comment included,
  // but skips closing tags; letterOnly limits both the match and its index to tags starting with a
  // letter.
  TagObject tags;
  for (const FindCase& c : cases) {
    EXPECT_EQ(RunFind(tags, c), c.expected) << c.what;
    // LastResult must equal each find's result, since one object serves every case in turn.
    EXPECT_EQ(tags.LastResult(), c.expected) << c.what;
  }
}

// A lead byte takes the byte after it as part of one character. So a trail byte is never
// case-folded, never read as the "|" that splits filter words, and never a "<" that starts a tag.
// A lead byte after "<div" ends the name just as a blank would.
TEST(FindElement, GbkTextNeverConfusesTheScan) {
  const Text zhong = gbk("中");  // D6 D0
  // "\x81\x41" and "\x81\x61" are two different characters whose trail bytes are the
  // letters A and a: folding case must not make them equal.
  const FindCase cases[] = {
      {.what = "Chinese inside and between tags",
       .page = gbk("<p>中文</p><div title=\"标题\">正文<div>内层</div>尾</div>"),
       .names = {"title"},
       .values = {gbk("标题")},
       .expected = gbk("<div title=\"标题\">正文<div>内层</div>尾</div>")},
      {.what = "a trail byte that looks like a letter is not folded",
       .page = "<div title=\"\x81\x61\">x</div>",
       .names = {"title"},
       .values = {"\x81\x41"},
       .expected = ""},
      {.what = "the same character matches",
       .page = "<div title=\"\x81\x41\">x</div>",
       .names = {"title"},
       .values = {"\x81\x41"},
       .expected = "<div title=\"\x81\x41\">x</div>"},
      {.what = "a filter word ending in a trail byte \"|\" is one word",
       .page = "<div>1</div><div title=\"\x81|\">2</div>",
       .filter = "\x81|",
       .expected = "<div title=\"\x81|\">2</div>"},
      {.what = "a tag name followed by a Chinese character",
       .page = "<div" + zhong + ">x</div>",
       .expected = "<div" + zhong + ">x</div>"},
      {.what = "\"<\" that is the second byte of a broken character is no tag",
       .page = "\x81<div>x</div>",
       .expected = ""},
  };
  TagObject tags;
  // One object runs all cases, so no case's state may change the next one's answer.
  for (const FindCase& c : cases) EXPECT_EQ(RunFind(tags, c), c.expected) << c.what;
}

// Empty, truncated, stray-closing, NUL-holding and lone-lead-byte pages each give a fixed answer.
// Reading elements past the count and reading an attribute twice must not fail either.
TEST(FindElement, BadInputHasADefinedResult) {
  // The explicit length keeps the NUL bytes, which a plain literal would cut off: the 22 bytes run
  // to the final "</div>".
  const Text nul("<div>a\0b<b>\0</b></div>", 22);
  struct Case {
    Text page;
    Text div;     // FindElement(page, "div")
    Text anyTag;  // FindElement(page, "")
  };
  // A "<" followed by a blank or by ">" names no div, yet the empty name accepts it. An unclosed
  // <div> gives just its opening tag. A trailing lone lead byte is dropped from nothing, and a ">"
  // inside a quoted value does not end the tag.
  const Case cases[] = {
      {"", "", ""},
      {"<", "", ""},
      {"x<", "", ""},
      {"<div", "", ""},
      {"<div>", "<div>", "<div>"},
      {"</div>", "", ""},
      {"</div><div>x</div></div>", "<div>x</div>", "<div>x</div>"},
      {"<div><div>x</div>", "<div>", "<div>"},
      {nul, nul, nul},
      {"<div>\xD6", "<div>", "<div>"},
      {"<div>x</div>\xD6", "<div>x</div>", "<div>x</div>"},
      {"<>x</>", "", "<>x</>"},
      {"< div>x</div>", "", "< div>"},
      {"<div\r\nclass=x\r\n>y</div>", "<div\r\nclass=x\r\n>y</div>", "<div\r\nclass=x\r\n>y</div>"},
      {"<div title=\"a>b\">x</div>", "<div title=\"a>b\">x</div>", "<div title=\"a>b\">x</div>"},
  };
  TagObject tags;
  for (const Case& c : cases) {
    EXPECT_EQ(tags.FindElement(c.page, "div"), c.div) << c.page;
    EXPECT_EQ(tags.FindElement(c.page, ""), c.anyTag) << c.page;
    // An empty name records every tag; reading indices 0 through n + 1 covers both sides of the
    // valid range 1..n.
    long n = tags.CollectAll(c.page, "");
    for (long i = 0; i <= n + 1; ++i) tags.ElementText(i);
    // Attribute must give equal answers when called twice on the same text.
    EXPECT_EQ(tags.Attribute(c.page, "class"), tags.Attribute(c.page, "class"));
  }
}

TEST(FindElement, DeepAndDegeneratePagesHaveDefinedResults) {
  // Each of these took quadratic time in a naive scan: 10,000 nested divs collected,
  // a quarter megabyte of "<" without any ">", and a deep element followed by a long tail
  // without opening tags (re-searched past every closing tag).
  const int depth = 10000;
  // nested is 10,000 "<div>" (50,000 bytes), then "x", then 10,000 "</div>" (60,000 bytes).
  Text nested;
  for (int i = 0; i < depth; ++i) nested += "<div>";
  nested += "x";
  for (int i = 0; i < depth; ++i) nested += "</div>";
  // Large texts are compared with EXPECT_TRUE so that a failure does not print them.
  TagObject tags;
  EXPECT_TRUE(tags.FindElement(nested, "div") == nested);
  // Outer elements are recorded before the ones inside them, so element 10,000 is the innermost
  // div.
  EXPECT_EQ(tags.CollectAll(nested, "div"), depth);
  EXPECT_EQ(tags.ElementText(depth), "<div>x</div>");
  EXPECT_TRUE(tags.ElementText(1) == nested);
  // With the last argument set, each record is the element's inner content, so the innermost div
  // gives "x". The empty name also counts exactly 10,000, since the page holds no other tag.
  EXPECT_EQ(tags.CollectAll(nested, "", {}, {}, "", 0, false, true, true), depth);
  EXPECT_EQ(tags.ElementText(depth), "x");

  // 262,144 "<" bytes and no ">": no tag can close, so every find is empty. One ">" at the end
  // turns the whole text into a single element for the empty name.
  const Text lessThans(1 << 18, '<');
  EXPECT_EQ(tags.FindElement(lessThans, ""), "");
  EXPECT_EQ(tags.CollectAll(lessThans, "div"), 0);
  EXPECT_EQ(tags.CollectAll(lessThans, ""), 0);
  EXPECT_EQ(tags.FindElement(lessThans + ">", "").size(), lessThans.size() + 1);

  Text unfinished;
  // 50,000 "<div" openings with no ">": none of them is a tag, so the find is empty.
  for (int i = 0; i < 50000; ++i) unfinished += "<div";
  EXPECT_EQ(tags.FindElement(unfinished, "div"), "");
  EXPECT_EQ(tags.CollectAll(unfinished + ">", "div"), 50000);  // each up to the one ">"

  // The pieces rebuild nested itself: all openings, "x", then all closings.
  const Text element = nested.substr(0, depth * 5) + "x" + nested.substr(nested.size() - depth * 6);
  // A quarter megabyte of "y" follows the element, and the find must still return only the
  // element.
  EXPECT_TRUE(tags.FindElement(element + Text(1 << 18, 'y'), "div") == element);
}

// A random page of nested, unclosed, stray and self-closing tags of similar names.
Text RandomPage(std::mt19937& random) {
  // Names that only begin like div (divx, div2), both cases, stray "<" and ">", a comment, empty
  // tags, line breaks and double-byte text all mix here.
  static const char* pieces[] = {"<div>",  "<div class=a>", "</div>",  "<DIV id=b>", "</DIV>",
                                 "<div/>", "<divx>",        "</divx>", "<div2>",     "<p>",
                                 "</p>",   "<P class=a>",   "<span>",  "</span>",    "<",
                                 ">",      "\xD6\xD0",      "text",    "<!-- c -->", "</>",
                                 "<>",     "\x81@",         "\n"};
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 60);
  Text page;
  // A drawn length of 0 gives an empty page, which is tested too.
  for (int i = length(random); i > 0; --i) page += pieces[pick(random)];
  return page;
}

TEST(FindElement, CollectingGivesTheElementsOfSingleFinds) {
  // Collect mode matches closing tags in one pass; a single find counts nested tags
  // from each element's start. Both must give the same elements.
  std::mt19937 random(7);
  TagObject collected, single;
  for (int round = 0; round < 400; ++round) {
    const Text page = RandomPage(random);
    for (const char* tag : {"div", "p", ""}) {
      for (bool ignoreCase : {true, false}) {
        for (bool inner : {false, true}) {
          // With kCollect as the index, the find records every match and returns their count as
          // text, which std::stol reads back.
          const long n = std::stol(collected.FindElement(page, tag, {}, {}, "", 0, false,
                                                         TagObject::kCollect, ignoreCase, inner));
          ASSERT_EQ(n, collected.ElementCount());
          // Index n + 1 checks that both forms also agree past the end.
          for (long i = 1; i <= n + 1; ++i) {
            // Both sides keep raw text, the collected one through ElementText's flag and the
            // single find through its last argument, so normalising cannot hide a difference.
            ASSERT_EQ(collected.ElementText(i, true),
                      single.FindElement(page, tag, {}, {}, "", 0, false, i, ignoreCase, inner,
                                         false, true))
                << "page " << page << " tag " << tag << " element " << i;
          }
        }
      }
    }
  }
}

// Elements are recorded in the order of their opening tags, so the outer div precedes the div it
// contains.
TEST(CollectAll, RecordsNestedElementsInDocumentOrder) {
  const Text page = "<div id=1><div id=2>a</div></div><p>x</p><div id=3 >b</div>";
  TagObject tags;
  EXPECT_EQ(tags.CollectAll(page, "div"), 3);
  EXPECT_EQ(tags.ElementCount(), 3);
  EXPECT_EQ(tags.ElementText(1), "<div id=1><div id=2>a</div></div>");
  EXPECT_EQ(tags.ElementText(2), "<div id=2>a</div>");
  EXPECT_EQ(tags.ElementText(3), "<div id=3 >b</div>");
  // Indices outside 1..count give empty text.
  EXPECT_EQ(tags.ElementText(4), "");
  EXPECT_EQ(tags.ElementText(0), "");
  EXPECT_EQ(tags.ElementText(-1), "");

  // Several names: all elements of the first name, then of the next; an empty piece
  // names no tag.
  EXPECT_EQ(tags.CollectAll(page, "p|div"), 4);
  // The one p comes before the three divs, although the divs come first on the page.
  EXPECT_EQ(tags.ElementText(1), "<p>x</p>");
  // "p||" holds one real name and two empty pieces, so only the p is found; "|" names nothing and
  // finds nothing.
  EXPECT_EQ(tags.CollectAll(page, "p||"), 1);
  EXPECT_EQ(tags.CollectAll(page, "|"), 0);

  EXPECT_EQ(tags.CollectAll(page, "div", {"id"}, {"3"}), 1);
  EXPECT_EQ(tags.ElementText(1), "<div id=3 >b</div>");
  // Inner contents: element 1 is the outer div's content, which is the whole inner div.
  EXPECT_EQ(tags.CollectAll(page, "div", {}, {}, "", 0, false, true, true), 3);
  EXPECT_EQ(tags.ElementText(1), "<div id=2>a</div>");
  // A self-closing img and an img without a closing tag are both recorded, but each has empty
  // inner content.
  EXPECT_EQ(tags.CollectAll("<img src=a/><img src=b>", "img", {}, {}, "", 0, false, true, true), 2);
  EXPECT_EQ(tags.ElementText(1), "");
  EXPECT_EQ(tags.ElementText(2), "");
}

// The recorded text loses the blanks around "=", the raw flag returns the bytes as found, and the
// blank before ">" stays either way.
TEST(CollectAll, ElementTextsAreNormalisedUnlessRaw) {
  TagObject tags;
  ASSERT_EQ(tags.CollectAll("<img src = \"a.jpg\" >", "img"), 1);
  EXPECT_EQ(tags.ElementText(1), "<img src=\"a.jpg\" >");
  EXPECT_EQ(tags.ElementText(1, true), "<img src = \"a.jpg\" >");
}

TEST(CollectAll, AppendKeepsTheEarlierElements) {
  TagObject tags;
  const Text page = "<p>1</p><b>2</b>";
  // A collect find returns the count as text: here one p.
  EXPECT_EQ(tags.FindElement(page, "p", {}, {}, "", 0, false, TagObject::kCollect), "1");
  // The last argument appends: the b joins the recorded p, the count becomes 2 and the b is
  // element 2.
  EXPECT_EQ(tags.FindElement(page, "b", {}, {}, "", 0, false, TagObject::kCollect, true, false,
                             false, false, true),
            "2");
  EXPECT_EQ(tags.ElementText(2), "<b>2</b>");
  // Without append, the next collect starts over and records just the b.
  EXPECT_EQ(tags.FindElement(page, "b", {}, {}, "", 0, false, TagObject::kCollect), "1");
}

TEST(CollectAll, ASingleFindLeavesTheCollectedElementsAlone) {
  TagObject tags;
  ASSERT_EQ(tags.CollectAll("<div>one</div><div>two</div>", "div"), 2);
  const Text before = tags.ElementText(2);
  // A single find on another page returns its element without touching the record of two divs.
  EXPECT_EQ(tags.FindElement("<div>other page</div>", "div"), "<div>other page</div>");
  EXPECT_EQ(tags.FindElement("<p>no match</p>", "div"), "");
  EXPECT_EQ(tags.ElementCount(), 2);
  EXPECT_EQ(tags.ElementText(2), before);

  TagObject copy = tags;  // a copy holds its own page and elements
  // Collecting from an empty page clears the original's record, while the copy keeps both its
  // divs.
  tags.CollectAll("", "div");
  EXPECT_EQ(tags.ElementCount(), 0);
  EXPECT_EQ(copy.ElementText(2), "<div>two</div>");
}

// The names of one collect share one reading of the page; each must still find what a
// collect of that name alone finds, also when the page is the collected page itself, and
// the next collect reads its own page.
TEST(CollectAll, SeveralNamesFindWhatEachNameFindsAlone) {
  // The first page mixes cases, a tab after img and both kinds of quote; the second has the names
  // in another order.
  const Text pages[] = {
      "<div class=\"a b\"><img\tsrc=x.png class=a><a href=1 class='a'>t</a></div>"
      "<IMG SRC=\"y\"><div class=c title=a>u</div><a class=a>v</a>",
      "<a class=a title=a>w</a><img class=\"a\" src=z><div src=q class=a>x</div>"};
  // The queries cover a single value, the presence of two attributes, mode 1 with two values, a
  // filter alone, and all attributes plus a filter.
  const ElementQuery queries[] = {
      {.attributeNames = {"class"}, .attributeValues = {"a"}},
      {.attributeNames = {"class", "src"}, .attributeValues = {"", ""}},
      {.attributeNames = {"class", "title"}, .attributeValues = {"a", "a"}, .matchMode = 1},
      {.contentFilter = "href|title"},
      {.attributeNames = {"class"},
       .attributeValues = {"a"},
       .contentFilter = "src",
       .allAttributes = true},
  };
  TagObject together;
  for (const ElementQuery& query : queries) {
    for (const Text& page : pages) {
      TagObject alone;
      std::vector<Text> expected;
      for (const char* name : {"div", "img", "a"}) {
        const long n = alone.CollectAll(page, name, query);
        for (long i = 1; i <= n; ++i) expected.push_back(alone.ElementText(i));
      }
      // Round 0 collects from the page. Round 1 collects from CollectedText, so the collect reads
      // a page held by the same object it refills.
      for (int round = 0; round < 2; ++round) {
        const std::string_view source =
            round == 0 ? std::string_view(page) : together.CollectedText();
        // One collect of "div|img|a" must give the divs, then the imgs, then the anchors, just as
        // three separate collects do.
        ASSERT_EQ(together.CollectAll(source, "div|img|a", query), long(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
          EXPECT_EQ(together.ElementText(long(i) + 1), expected[i]) << i << " round " << round;
        }
      }
    }
  }
}

// Only single finds set LastResult: a collect leaves it unchanged, and a find with no match sets
// it to empty text.
TEST(TagObject, LastResultIsTheLastSingleFind) {
  TagObject tags;
  EXPECT_EQ(tags.LastResult(), "");
  tags.FindElement("<b>x</b>", "b");
  EXPECT_EQ(tags.LastResult(), "<b>x</b>");
  tags.CollectAll("<i>y</i>", "i");
  EXPECT_EQ(tags.LastResult(), "<b>x</b>");
  tags.FindElement("<b>x</b>", "i");
  EXPECT_EQ(tags.LastResult(), "");
}

// After a find has returned, the scanning helpers work on an empty buffer.
TEST(TagObject, ScanningOperationsOutsideAFindSeeAnEmptyBuffer) {
  TagObject tags;
  tags.FindElement("<div><div></div></div>", "div");
  long position = 0;
  // No tag start can be found, so the position becomes -1.
  tags.FindTagStart("<div", position);
  EXPECT_EQ(position, -1);
  long cursor = 5;
  // On the empty buffer ClosesBalance reports true with either flag and leaves the cursor at 5.
  EXPECT_TRUE(tags.ClosesBalance("<div", "</div>", 0, 10, cursor, false));
  EXPECT_TRUE(tags.ClosesBalance("<div", "</div>", 0, 10, cursor, true));
  EXPECT_EQ(cursor, 5);
}

// The value may be in double quotes, single quotes or none; blanks inside quotes are trimmed, the
// name matches in any case and the value keeps its case.
TEST(Attribute, ReadsTheValueHoweverItIsWritten) {
  struct Case {
    Text element;
    Text name;
    Text expected;
  };
  // A name also matches at the end of a longer one, so href finds data-href's value. A line break
  // may come before the name. Without "=", or in empty text, the value is empty. The two cases
  // with blanks around "=" pass through NormalizeEquals first, as a find's texts do.
  const Case cases[] = {
      {"<a href=\"x.html\">t</a>", "href", "x.html"},
      {"<a href='x.html'>t</a>", "href", "x.html"},
      {"<a href=x.html>t</a>", "href", "x.html"},
      {"<a href=x.html>link text</a>", "href", "x.html"},
      {"<a href=x.html class=c>", "href", "x.html"},
      {"<a href=x.html>", "href", "x.html"},
      {TagObject::NormalizeEquals("<a href = \"x.html\">"), "href", "x.html"},
      {TagObject::NormalizeEquals("<a href =x.html>"), "href", "x.html"},
      {"<A HREF=\"X.html\">", "href", "X.html"},
      {"<a href=\" x.html \">", "href", "x.html"},
      {"<a href=\"\" title=\"t\">", "href", ""},
      {"<a href='' title=t>", "href", ""},
      {"<a class=\"c\">", "href", ""},
      {"<a\nhref=\"x.html\">", "href", "x.html"},
      {"<a data-href=\"d\">", "href", "d"},
      {gbk("<a title=\"中文 标题\">"), "title", gbk("中文 标题")},
      {"", "href", ""},
      {"href=", "href", ""},
      {"<meta http-equiv=refresh content=\"0;URL=/next\">", "content", "0;URL=/next"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TagObject::Attribute(c.element, c.name), c.expected) << c.element;
}

// An existing value keeps its quotes, and the name becomes lower case (SRC becomes src). A missing
// attribute is added in double quotes before the first tag's "/>" or ">". Unlike reading, setting
// does not take data-src for src, and text without a tag comes back unchanged.
TEST(Attribute, SettingFormReplacesOrAddsTheValue) {
  struct Case {
    Text element;
    Text expected;  // after setting src to "new.jpg"
  };
  const Case cases[] = {
      {"<img data-src=\"a.jpg\">", "<img data-src=\"a.jpg\" src=\"new.jpg\">"},
      {"<img data-src=\"a.jpg\"/>", "<img data-src=\"a.jpg\" src=\"new.jpg\"/>"},
      {"<img src=\"old.gif\">", "<img src=\"new.jpg\">"},
      {"<img src='old.gif' alt=x>", "<img src='new.jpg' alt=x>"},
      {"<img src=old.gif alt=x>", "<img src=new.jpg alt=x>"},
      {"<img src=old.gif>", "<img src=new.jpg>"},
      {"<img SRC=\"old.gif\">", "<img src=\"new.jpg\">"},
      {"<img src=\"\">", "<img src=\"new.jpg\">"},
      {"<img src='' alt=x>", "<img src='new.jpg' alt=x>"},
      {"<a href=x><img/></a>", "<a href=x src=\"new.jpg\"><img/></a>"},
      {"no tag", "no tag"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TagObject::Attribute(c.element, "src", "new.jpg"), c.expected) << c.element;
  }
}

// In mode 0, a candidate must equal the wanted text once trimmed and case-folded: "results" equals
// " Results ", but "result" equals none. In mode 1 a candidate need only contain the text, so
// "RESULT" lies inside " Results ". In mode 2 no candidate holds "z".
TEST(AttributeMatches, ComparesWholeValuesInModeZeroAndPartsOtherwise) {
  const std::array<Text, 4> candidates = {"", " Results ", "\"results", "x y"};
  EXPECT_TRUE(TagObject::AttributeMatches("results", candidates, 0));
  EXPECT_FALSE(TagObject::AttributeMatches("result", candidates, 0));
  EXPECT_TRUE(TagObject::AttributeMatches("RESULT", candidates, 1));
  EXPECT_TRUE(TagObject::AttributeMatches("x y", candidates, 0));
  EXPECT_FALSE(TagObject::AttributeMatches("z", candidates, 2));
}

TEST(NormalizeEquals, CollapsesBlanksAroundEqualsSigns) {
  // The ideographic space counts as a blank only when its two bytes form one character.
  const Text ideographic = "\xA1\xA1";
  struct Case {
    Text text;
    Text expected;
  };
  // At most ten blanks go on each side of "=": with twelve before and eleven after, two remain
  // before and one after, giving "a  = b". A NUL is not a blank and stays.
  const Case cases[] = {
      {"", ""},
      {"a=b", "a=b"},
      {"a = b", "a=b"},
      {"a \t\r\n\v\f= b", "a=b"},
      {"a" + ideographic + "=" + ideographic + ideographic + "b", "a=b"},
      {"a" + Text(12, ' ') + "=" + Text(11, ' ') + "b", "a  = b"},
      {"a = = b", "a==b"},
      {"= x =", "=x="},
      {"\xB0\xA1\xA1=b", "\xB0\xA1\xA1=b"},  // A1 A1 straddles two characters: no blank
      {"\x81=b", "\x81=b"},                  // "=" as a trail byte is no equals sign
      {"\x81 = b", "\x81 =b"},               // nor is a trail byte a blank
      {Text("a\0 = b", 6), Text("a\0=b", 4)},
      {"a =\xD6", "a=\xD6"},
  };
  for (const Case& c : cases) EXPECT_EQ(TagObject::NormalizeEquals(c.text), c.expected) << c.text;
}

TEST(NormalizeEquals, AgreesWithTheEqualsPatternOnRandomText) {
  RegexObject pattern;
  // The pattern takes up to ten blanks, ASCII or ideographic, on each side of "=", the same rule
  // that NormalizeEquals follows.
  ASSERT_TRUE(pattern.Create(gbk("[\\s　]{0,10}=[\\s　]{0,10}")));
  // No CR: after a failed attempt at a CR LF, PCRE2 moves on past the LF, so with more than
  // ten blanks before "=" it keeps a CR LF that the script engine's expression would take.
  const char* pieces[] = {"=",        " ",        " ",        "\t", "\n", "\xA1\xA1",
                          "\xA1\xA1", "\xB0\xA1", "\xD6\xD0", "a",  "\v", "\x81@"};
  std::mt19937 random(11);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  // 3000 random texts of 0 to 39 pieces must come out identical from both.
  for (int round = 0; round < 3000; ++round) {
    Text text;
    for (int i = int(random() % 40); i > 0; --i) text += pieces[pick(random)];
    ASSERT_EQ(TagObject::NormalizeEquals(text), pattern.ReplaceAll(text, "=")) << text;
  }
}

// Both the UTF-8 path and the UTF-8 page are converted to GBK; an unreadable file gives empty
// text, which the full-page test treats as a reason to skip.
Text ReadGbkPage(const std::string& utf8Path) {
  ByteSet bytes;
  if (!ReadWholeFile(Utf8ToGbk(utf8Path), bytes)) return Text();
  return Utf8ToGbk(bytes);
}

TEST(SearchResultPage, ContainerAndBlocksOfARealPage) {
  ByteSet page;
  ASSERT_TRUE(ReadWholeFile(PLEXARO_FIXTURES "/sogou-web-results-excerpt.html", page));
  TagObject tags;
  // The excerpt is used as read, without conversion.
  const Text container = tags.FindElement(page, "div", {"class"}, {"results"});
  ASSERT_EQ(container.rfind("<div class=\"results\">", 0), 0u);
  const Text raw = tags.FindElement(page, "div", {"class"}, {"results"}, "", 0, false, 0, true,
                                    false, false, true);
  // The normalised find must equal the raw find normalised afterwards.
  EXPECT_EQ(container, TagObject::NormalizeEquals(raw));
  const size_t after = page.find(raw) + raw.size();
  // The raw container ends just before a further closing tag and the hint block, so it takes none
  // of what follows.
  EXPECT_EQ(page.substr(after, 25), "</div>\n<div class=\"hint\">");
  // Any of the three class values selects a block, and the container holds four.
  ASSERT_EQ(tags.CollectAll(container, "div", {"class", "class", "class"},
                            {"vrwrap", "rb", "wx-rb wx-rb3"}),
            4);
  EXPECT_EQ(tags.FindElement(tags.ElementText(1), "h3"), "");  // the related-searches box
  const Text heading = tags.FindElement(tags.ElementText(2), "h3");
  const Text link = tags.FindElement(heading, "a");
  // The href comes back as the page wrote it, relative, with no host added.
  EXPECT_EQ(TagObject::Attribute(link, "href"),
            "/link?url=DSOYnZeCC_oBC7EDqM_y69R2MWlw1sUJiXyLsjwoVUyFoNiSqKA_"
            "v2PcihGTVvwb5AAR6CSh2ykNK1SHS-ThEg..");
  EXPECT_EQ(
      tags.FindElement(tags.ElementText(4), "cite"),
      gbk("<cite id=\"cacheresult_info_12\">海词词典 - dict.cn/jay&nbsp;-&nbsp;2003-11-27</cite>"));
  EXPECT_EQ(tags.ElementCount(), 4);  // the single finds left the blocks alone
}

TEST(SearchResultPage, FullPageHasFifteenBlocks) {
  const Text page = ReadGbkPage(PLEXARO_SHARED_FIXTURES "/sogou/web-2021-results.html");
  // The page comes from a shared fixture directory; when it cannot be read, the test is skipped.
  if (page.empty()) GTEST_SKIP() << "shared fixture not available";
  TagObject tags;
  const Text container = tags.FindElement(page, "div", {"class"}, {"results"});
  // Eleven vrwrap blocks and four rb blocks make up the fifteen found when any of the three values
  // may match.
  EXPECT_EQ(tags.CollectAll(container, "div", {"class"}, {"vrwrap"}), 11);
  EXPECT_EQ(tags.CollectAll(container, "div", {"class"}, {"rb"}), 4);
  EXPECT_EQ(tags.CollectAll(container, "div", {"class", "class", "class"},
                            {"vrwrap", "rb", "wx-rb wx-rb3"}),
            15);
}

}  // namespace
}  // namespace plexaro
