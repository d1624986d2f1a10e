/*
 * Checks that TagFilter, built once for a page and a test set, answers Passes for each tag exactly
 * as reference::Passes does on that tag's text alone, and in bounded work. ForEachTag walks the
 * tags of a page with a TagScanner, and ExpectSameAnswers compares both filters on every tag.
 * Three kinds of page feed the comparison: search-result fixtures with the program's tests, random
 * tag soup with random tests, and hostile shapes on which the bytes examined are counted.
 */
#include "core/tag_object_filter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "core/reference_tag_filter.h"
#include "core/tag_scan.h"
#include "support/hostile_pages.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

// Calls `test` with the 1-based start and ">" of every tag of `page` (each "<" that
// starts a character, with the first ">" after it), in order.
template <typename Test>
void ForEachTag(const Text& page, Test test) {
  TagScanner scanner;  // remembers the far ">", so the walk itself stays linear
  scanner.Reset(page);
  // Positions are 1-based, and a result below 1 ends the walk; each search resumes one byte past
  // the last "<".
  for (long g = scanner.Find("<", 1); g > 0; g = scanner.Find("<", g + 1)) {
    const long close = scanner.Find(">", g + 1);
    // A "<" with no ">" after it starts no tag, and neither can any later "<", so the walk stops.
    if (close < 0) break;
    // Tags may overlap: in "<a<b>" both "<" end at the one ">", and both are tested.
    test(g, close);
  }
}

// Compares the linear filter with the reference on every tag of `page`; returns how
// many tags it compared.
long ExpectSameAnswers(const Text& page, const TagTests& tests, const std::string& what) {
  TagFilter filter(tests, page);
  long compared = 0;
  ForEachTag(page, [&](long g, long close) {
    // The 1-based start g becomes the 0-based offset g - 1, and the view runs through the ">"
    // itself: for g = 1 and close = 5 it is the first five bytes.
    const std::string_view tag(page.data() + g - 1, size_t(close - g + 1));
    const bool expected = reference::Passes(tests, tag);
    // Passes takes the span as a half-open range of 0-based offsets, [g - 1, close), so close is
    // one past the ">".
    EXPECT_EQ(filter.Passes(size_t(g) - 1, size_t(close)), expected)
        << what << " at byte " << g << ": " << tag.substr(0, 200);
    ++compared;
  });
  return compared;
}

// Names pair with values by position; words, mode and all follow as in the filter's own fields.
TagTests Tests(std::vector<Text> names, std::vector<Text> values, std::vector<Text> words = {},
               int mode = 0, bool all = false) {
  return TagTests{std::move(names), std::move(values), std::move(words), mode, all};
}

// The tests the program's finds make, and a few more.
std::vector<TagTests> ProgramTests() {
  return {
      Tests({"class"}, {"results"}),
      Tests({"class", "class", "class"}, {"vrwrap", "rb", "wx-rb wx-rb3"}),
      Tests({"class"}, {"s-p"}),
      Tests({"zoomfile", "file", "data-src", "real_src"}, {}),
      Tests({"href"}, {""}),
      Tests({"http-equiv"}, {"Refresh"}),
      Tests({"class", "id"}, {"news", "main"}, {}, 1, true),
      Tests({}, {}, {"href", "class=|"}),
      Tests({"class"}, {"rb"}, {"vr", "title"}, 1, true),
  };
}

std::vector<Text> FixturePages() {
  std::vector<Text> pages;
  // A directory that does not exist sets the error code and yields no entries, so only pages that
  // are present count; the test requires at least three.
  for (const char* dir : {PLEXARO_FIXTURES "/sogou", "/work/shared/fixtures/sogou"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      if (entry.path().extension() != ".html") continue;
      ByteSet bytes;
      // Directory pages are converted from UTF-8 to GBK; the excerpt below is used as read.
      if (ReadWholeFile(entry.path().string(), bytes)) pages.push_back(Utf8ToGbk(bytes));
    }
  }
  for (const char* file : {PLEXARO_FIXTURES "/sogou-web-results-excerpt.html"}) {
    ByteSet bytes;
    if (ReadWholeFile(file, bytes)) pages.push_back(bytes);
  }
  return pages;
}

TEST(TagFilter, AnswersAsTheReferenceOnRealPages) {
  const std::vector<Text> pages = FixturePages();
  ASSERT_GE(pages.size(), 3u);
  long compared = 0;
  for (const Text& page : pages) {
    for (const TagTests& tests : ProgramTests()) compared += ExpectSameAnswers(page, tests, "page");
  }
  // More than 1000 compared tags ensures the walk really found tags and the comparison did not
  // pass for want of any.
  EXPECT_GT(compared, 1000);
}

// Tag soup from pieces that make the readings of a value disagree: quotes of both
// kinds, blanks of every kind, letters in both cases, "=" with and without blanks,
// double-byte characters and lone lead bytes, and tags that share one ">".
Text TagSoup(std::mt19937& random, size_t pieces) {
  // Pieces join with nothing between them. For example, " class=" followed by "'" and "rb" leaves
  // a quote open that a later piece may or may not close.
  static const std::vector<std::string> kPieces = {"<div",
                                                   "<DIV",
                                                   "<a",
                                                   " ",
                                                   "\t",
                                                   "\r\n",
                                                   ">",
                                                   "/>",
                                                   "</div>",
                                                   " class=",
                                                   " CLASS=",
                                                   " class =",
                                                   " id=",
                                                   " href=",
                                                   "=",
                                                   "\"",
                                                   "'",
                                                   "''",
                                                   "results",
                                                   "RB",
                                                   "rb",
                                                   "x",
                                                   "wx-rb",
                                                   " wx-rb3",
                                                   "news",
                                                   "\xB0\xA1",
                                                   "\x81",
                                                   "\xA1\xA1",
                                                   "\x81\"",
                                                   "\x81>",
                                                   "<",
                                                   "vr",
                                                   "title",
                                                   " class=\" rb \"",
                                                   " class=' x\t'",
                                                   " class= rb>",
                                                   " id=\"\"",
                                                   " class=\"wx-rb wx-rb3\"",
                                                   " href=''",
                                                   " x'=\"",
                                                   " a\"b='R'",
                                                   "=\"\xB0\xA1\"",
                                                   "\t\"\t"};
  std::uniform_int_distribution<size_t> pick(0, kPieces.size() - 1);
  Text page;
  for (size_t i = 0; i < pieces; ++i) page += kPieces[pick(random)];
  return page;
}

TagTests RandomTests(std::mt19937& random) {
  // An empty name, names holding quotes, and values that are a lone quote or hold ">" push each
  // reading of a tag to its edges.
  static const std::vector<Text> kNames = {"class", "CLASS", "id", "href", "", "x'", "a\"b"};
  static const std::vector<Text> kValues = {"",         "results", "rb", "x",  "wx-rb wx-rb3",
                                            "\xB0\xA1", " rb ",    "R",  "\"", "x>"};
  static const std::vector<Text> kWords = {"class", "rb", "\xB0\xA1", " ", "x>"};
  auto pick = [&](const std::vector<Text>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
  };
  TagTests tests;
  // From zero to three name and value pairs and up to two words, so an empty test set is tried
  // too; names and values always come in pairs.
  const int names = std::uniform_int_distribution<int>(0, 3)(random);
  for (int i = 0; i < names; ++i) {
    tests.names.push_back(pick(kNames));
    tests.values.push_back(pick(kValues));
  }
  const int words = std::uniform_int_distribution<int>(0, 2)(random);
  for (int i = 0; i < words; ++i) tests.words.push_back(pick(kWords));
  // The match mode and the all-attributes flag are each a coin toss.
  tests.matchMode = std::uniform_int_distribution<int>(0, 1)(random);
  tests.allAttributes = std::uniform_int_distribution<int>(0, 1)(random) == 1;
  return tests;
}

TEST(TagFilter, AnswersAsTheReferenceOnTagSoup) {
  // A fixed seed draws the same pages and tests on every run, so a failure recurs.
  std::mt19937 random(20261213);
  long compared = 0;
  for (int round = 0; round < 3000; ++round) {
    const Text page = TagSoup(random, 150);
    const TagTests tests = RandomTests(random);
    compared += ExpectSameAnswers(page, tests, "round " + std::to_string(round));
    // Stops at the first failing round, so one fault does not flood the log with thousands of
    // reports.
    if (testing::Test::HasFailure()) break;
  }
  // More than 10,000 tags over 3000 rounds of 150 pieces shows the soup really forms tags.
  EXPECT_GT(compared, 10000);
}

// On every hostile shape the filter examines each byte a bounded number of times; a
// filter that read each tag's own bytes would examine these pages thousands of times.
TEST(TagFilter, ExaminesEachByteABoundedNumberOfTimes) {
  for (const hostile::Shape& shape : hostile::HostileShapes()) {
    // Each shape is made 64 KiB long and run against every test of the program.
    const Text page = shape.make(64 * 1024);
    for (const TagTests& tests : ProgramTests()) {
      TagFilter filter(tests, page);
      // Only the work matters here, so the answers are not checked.
      ForEachTag(page, [&](long g, long close) { filter.Passes(size_t(g) - 1, size_t(close)); });
      // At most 40 examined bytes per page byte, summed over all tags of the page.
      EXPECT_LE(filter.ExaminedBytes(), 40 * page.size()) << shape.name;
    }
  }
}

}  // namespace
}  // namespace plexaro
