#include "web/charset.h"

#include <gtest/gtest.h>

#include "support/hostile_pages.h"
#include "web/event_pump.h"
#include "web/files.h"
#include "web/gbk.h"
#include "web/reference_converter.h"

#include <chrono>
#include <random>
#include <thread>

namespace plexaro {
namespace {

std::string FromGbk(const Text& text, const char* charset) {
  std::string out;
  EXPECT_TRUE(ConvertFromGbk(text, charset, out)) << charset;
  return out;
}

ByteSet SharedFixture(const char* name) {
  ByteSet bytes;
  EXPECT_TRUE(ReadWholeFile(Text(PLEXARO_SHARED_FIXTURES) + "/sogou/" + name, bytes)) << name;
  return bytes;
}

const Text& Sample() {
  static const Text sample = gbk("<p>中文网页 – 测试</p>");
  return sample;
}

TEST(DecodeBody, ByteOrderMarksDecideAndAreDropped) {
  EXPECT_EQ(DecodeBody("\xEF\xBB\xBF" + GbkToUtf8(Sample())), Sample());
  EXPECT_EQ(DecodeBody("\xFF\xFE" + FromGbk(Sample(), "UTF-16LE")), Sample());
  EXPECT_EQ(DecodeBody("\xFE\xFF" + FromGbk(Sample(), "UTF-16BE")), Sample());
  // A mark on an otherwise empty body: nothing to convert, so the body stays as it is.
  EXPECT_EQ(DecodeBody("\xFF\xFE"), "\xFF\xFE");
  EXPECT_EQ(DecodeBody(""), "");
}

TEST(DecodeBody, GbkPageDeclaringGb2312IsTakenUnchanged) {
  Text page = "<html><head><meta charset=gb2312></head><body>" + Sample() + "</body></html>";
  EXPECT_EQ(DecodeBody(page), page);
}

TEST(DecodeBody, UndeclaredUtf8IsRecognisedButAsciiIsLeftAlone) {
  EXPECT_EQ(DecodeBody(GbkToUtf8(Sample())), Sample());
  EXPECT_EQ(DecodeBody("<html>plain ascii</html>"), "<html>plain ascii</html>");
}

TEST(DecodeBody, MetaDeclarationsChooseBig5AndUtf8) {
  const Text text = gbk("中文資料");  // characters Big5 also holds
  std::string big5 = FromGbk(text, "BIG5");
  EXPECT_EQ(DecodeBody("<head><META CHARSET=BIG5></head>" + big5),
            gbk("<head><META CHARSET=BIG5></head>") + text);
  EXPECT_EQ(DecodeBody("<meta charset='big5-hkscs'>" + FromGbk(text, "BIG5-HKSCS")),
            "<meta charset='big5-hkscs'>" + text);
  // A UTF-8 page with a character outside GBK ("한" and an emoji) shows "?" for each.
  EXPECT_EQ(DecodeBody("<meta charset=\"UTF-8\">x\xED\x95\x9C\xF0\x9F\x98\x80y"),
            "<meta charset=\"UTF-8\">x??y");
}

TEST(DecodeBody, ForcedHints) {
  std::string utf16 = FromGbk(Sample(), "UTF-16LE");
  EXPECT_EQ(DecodeBody("ab" + utf16, CharsetHint::kUtf16LittleEndian),
            Sample());  // two bytes skipped
  EXPECT_EQ(DecodeBody("\xEF\xBB\xBF" + GbkToUtf8(Sample()), CharsetHint::kUtf8), Sample());
  EXPECT_EQ(DecodeBody(GbkToUtf8(Sample()), CharsetHint::kUtf8), Sample());
  std::string utf8 = GbkToUtf8(Sample());
  EXPECT_EQ(DecodeBody(utf8, CharsetHint::kSystemCodePage), utf8);
  EXPECT_EQ(DecodeBody("x", CharsetHint::kUtf16BigEndian), "x");  // nothing left: unchanged
}

TEST(DecodeBody, RealUtf8ResultPages) {
  for (const char* name :
       {"web-2021-results.html", "weixin-2017-articles.html", "weixin-2017-antispider.html"}) {
    ByteSet page = SharedFixture(name);
    Text decoded = DecodeBody(page);
    EXPECT_EQ(decoded, Utf8ToGbk(page)) << name;
    EXPECT_GT(FindText(decoded, gbk("搜狗")), 0) << name;
  }
  EXPECT_EQ(MetaCharset(SharedFixture("weixin-2017-articles.html")), CharsetHint::kUtf8);
}

TEST(DecodeBody, BadInputIsTakenSafely) {
  // A lone lead byte at the end and NUL bytes: not UTF-8, so unchanged.
  Text gbkPage(
      "a\0"
      "b\xD6\xD0\xB0",
      6);
  EXPECT_EQ(DecodeBody(gbkPage), gbkPage);
  // Declared UTF-8 but truncated and broken: every bad byte becomes "?".
  EXPECT_EQ(DecodeBody("<meta charset=utf-8>\xE4\xB8"), "<meta charset=utf-8>??");
  Text huge(10 * 1024 * 1024, 'a');
  huge += GbkToUtf8(gbk("中"));
  Text decoded = DecodeBody(huge);
  EXPECT_EQ(decoded.size(), 10u * 1024 * 1024 + 2);
  EXPECT_EQ(decoded.substr(decoded.size() - 2), gbk("中"));
}

TEST(MetaCharset, ReadsMetaTagsInOrder) {
  struct Case {
    const char* page;
    CharsetHint expected;
  } cases[] = {
      {"<head><meta charset=\"utf-8\"></head>", CharsetHint::kUtf8},
      {"<HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=UTF-8\"></HEAD>",
       CharsetHint::kUtf8},
      {"<meta charset='utf-8'>", CharsetHint::kUtf8},  // no head: the whole page
      {"<meta charset=Big5>", CharsetHint::kBig5},
      {"<meta charset=\"Big5-HKSCS\">", CharsetHint::kBig5Hkscs},
      {"<meta charset=Big5-HKSCS>", CharsetHint::kBig5},  // unquoted: Big5 is tested first
      {"<meta name=a><meta charset=big5><meta charset=utf-8>", CharsetHint::kBig5},
      {"<meta charset=gb2312><meta charset=utf-8>", CharsetHint::kUtf8},
      {"<meta charset=utf8>", CharsetHint::kDetect},
      {"<head><title>x</title></head><meta charset=utf-8>", CharsetHint::kDetect},
      {"<head></head><meta charset=utf-8>", CharsetHint::kUtf8},  // empty head: whole page
      {"charset=utf-8", CharsetHint::kDetect},                    // not in a meta tag
      {"<meta charset=utf-8", CharsetHint::kDetect},              // tag never closed
      {"", CharsetHint::kDetect},
  };
  for (const Case& c : cases) EXPECT_EQ(MetaCharset(c.page), c.expected) << c.page;
}

TEST(LooksLikeUtf8, AcceptsOnlyTwoAndThreeByteSequences) {
  struct Case {
    std::string bytes;
    bool expected;
  } cases[] = {
      {"", false},
      {"pure ascii", false},
      {"\xC3\xA9", true},
      {"a\xE4\xB8\xAD"
       "b",
       true},
      {"\xF0\x9F\x98\x80", false},  // four-byte sequences are not taken
      {"\xE4\xB8", false},          // cut at the end
      {"\xC3", false},
      {"\x80", false},
      {"\xD6\xD0\xCE\xC4", false},  // GBK "中文"
      {std::string("\0\xC3\xA9", 3), true},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeUtf8(c.bytes), c.expected) << c.bytes;
}

TEST(LooksLikeUtf8, PumpsEventsOnLongInputOnly) {
  int pumps = 0;
  SetThreadPumpHook([&] { ++pumps; });
  EXPECT_TRUE(LooksLikeUtf8("\xC3\xA9"));
  EXPECT_EQ(pumps, 0);
  std::string big(4 * 1024 * 1024, 'a');
  big += "\xC3\xA9";
  EXPECT_TRUE(LooksLikeUtf8(big));
  EXPECT_GT(pumps, 0);
  EXPECT_LT(pumps, 1000);
  SetThreadPumpHook(nullptr);
}

TEST(ConvertCharset, GoesThroughGbkAndReportsUnknownCharsetsAsEmpty) {
  EXPECT_EQ(ConvertCharset(GbkToUtf8(Sample()), "UTF-8", "GB18030"), Sample());
  EXPECT_EQ(ConvertCharset("\xED\x95\x9C", "UTF-8", "UTF-16LE"), std::string("?\0", 2));
  EXPECT_EQ(ConvertCharset("abc", "NO-SUCH-CHARSET", "GB18030"), "");
  EXPECT_EQ(ConvertCharset("abc", "UTF-8", "NO-SUCH-CHARSET"), "");
}

}  // namespace
}  // namespace plexaro

namespace plexaro {
namespace {

// Random bytes weighted towards what breaks decoders: surrogates of both kinds, lead
// bytes without their trail, characters GBK lacks, and plain ASCII runs between them.
std::string BrokenText(std::mt19937& random, size_t units) {
  static const std::vector<std::string> kPieces = {std::string("\x00\xD8", 2),
                                                   std::string("\x00\xDC", 2),
                                                   std::string("\x3D\xD8\x00\xDE", 4),
                                                   std::string("A\x00", 2),
                                                   std::string("\x01\x0E", 2),
                                                   "\xE4\xB8\xAD",
                                                   "\xE4\xB8",
                                                   "\xF0\x9F\x98\x80",
                                                   "\xA4\x40",
                                                   "\x81",
                                                   "<p>hello</p>",
                                                   "\xC3\x98",
                                                   std::string(300, 'x')};
  std::uniform_int_distribution<size_t> pick(0, kPieces.size() - 1);
  std::string text;
  for (size_t i = 0; i < units; ++i) text += kPieces[pick(random)];
  return text;
}

TEST(ConvertToGbk, AgreesWithOneCallPerFailureConversion) {
  std::mt19937 random(1213);
  for (const char* charset : {"UTF-16LE", "UTF-16BE", "UTF-8", "BIG5", "BIG5-HKSCS"}) {
    for (int round = 0; round < 200; ++round) {
      const std::string bytes = BrokenText(random, size_t(1 + round * 3));
      Text out;
      ASSERT_TRUE(ConvertToGbk(bytes, charset, out));
      ASSERT_EQ(out, reference::ToGbk(bytes, charset)) << charset << " round " << round;
    }
  }
}

// UTF-8 made of whole characters of the Basic Multilingual Plane is converted without
// iconv; every such character, met first or again, in any neighbourhood, and every text
// that is not of that kind must still give exactly what iconv gives.
TEST(ConvertToGbk, Utf8GivesWhatIconvGivesForEveryCharacter) {
  auto utf8 = [](char32_t code) {
    std::string bytes;
    if (code < 0x80) {
      bytes += char(code);
    } else if (code < 0x800) {
      bytes += char(0xC0 | code >> 6);
      bytes += char(0x80 | (code & 0x3F));
    } else {
      bytes += char(0xE0 | code >> 12);
      bytes += char(0x80 | ((code >> 6) & 0x3F));
      bytes += char(0x80 | (code & 0x3F));
    }
    return bytes;
  };
  std::string everything;
  for (char32_t code = 0; code <= 0xFFFF; ++code) {
    if (code < 0xD800 || code > 0xDFFF) everything += utf8(code) + "|";
  }
  const std::string expected = reference::ToGbk(everything, "UTF-8");
  for (int round = 0; round < 2; ++round) {  // the second finds every character known
    Text out;
    ASSERT_TRUE(ConvertToGbk(everything, "UTF-8", out));
    ASSERT_EQ(out, expected) << "round " << round;
  }
  const std::vector<std::string> others = {
      "\xEF\xBB\xBF"
      "a\xE4\xB8\xAD",                 // a byte-order mark
      "\xE4\xB8\xAD\xF0\x9F\x98\x80",  // beyond U+FFFF
      "\xC0\xAF\xE0\x80\xAF",          // overlong
      "\xED\xA0\x80\xE4\xB8\xAD",      // a surrogate
      "\xE4\xB8",                      // cut short
      "\x80\xE4\xB8\xAD",              // a stray trail byte
  };
  for (const std::string& bytes : others) {
    for (const char* charset : {"UTF-8", "utf8"}) {
      Text out;
      ASSERT_TRUE(ConvertToGbk(bytes, charset, out));
      EXPECT_EQ(out, reference::ToGbk(bytes, "UTF-8")) << charset;
    }
  }
}

// Converters are lent from one pool to every thread; threads converting at once, each in
// its own charset, must each get what a converter of its own gives.
TEST(ConvertToGbk, ThreadsConvertingAtOnceAgreeWithTheReference) {
  const std::vector<const char*> charsets = {"UTF-16LE", "UTF-16BE", "UTF-8", "BIG5"};
  std::vector<int> mismatches(charsets.size() * 2, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      const char* charset = charsets[t % charsets.size()];
      std::mt19937 random{static_cast<unsigned>(t)};
      for (int round = 0; round < 100; ++round) {
        const std::string bytes = BrokenText(random, size_t(1 + round));
        Text out;
        if (!ConvertToGbk(bytes, charset, out) || out != reference::ToGbk(bytes, charset)) {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < mismatches.size(); ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(GbkToUtf8, AsciiStaysAsItIsBothWays) {
  for (const std::string& ascii :
       {std::string(), std::string("a\0b\r\n\x7F", 6), std::string("http://x/?q=1&r=%E4")}) {
    EXPECT_EQ(GbkToUtf8(ascii), ascii);
    EXPECT_EQ(Utf8ToGbk(ascii), ascii);
  }
  EXPECT_EQ(GbkToUtf8("a" + gbk("中")), "a\xE4\xB8\xAD");
  EXPECT_EQ(Utf8ToGbk("a\xE4\xB8\xAD"), "a" + gbk("中"));
}

// Converters are kept and lent again; whatever state the last conversion left one in (a
// stateful charset left mid-shift, a sequence cut short), the next must start afresh.
TEST(ConvertToGbk, KeptConvertersStartEveryConversionAfresh) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"ISO-2022-JP", "\x1B$B0l"},  // ends still shifted into JIS X 0208
      {"ISO-2022-JP", "abc"},
      {"UTF-7", "+ZeVnLIqe"},  // ends inside a base64 run
      {"UTF-7", "abc"},
      {"UTF-8", "\xE4\xB8"},  // ends inside a sequence
      {"UTF-8", "\xE4\xB8\xAD"},
      {"UTF-16LE", std::string("\x00\xD8", 2)},
      {"BIG5", "\xA4\x40"},
      {"EUC-JP", "\xC6\xFC"},
      {"SHIFT_JIS", "\x93\xFA"},
      {"KOI8-R", "\xF0"},
  };
  for (int round = 0; round < 3; ++round) {
    for (const auto& [charset, bytes] : cases) {
      Text out;
      ASSERT_TRUE(ConvertToGbk(bytes, charset, out)) << charset;
      EXPECT_EQ(out, reference::ToGbk(bytes, charset)) << charset << " round " << round;
    }
  }
}

// Two megabytes behind a UTF-16 mark that fail every two bytes decode in one pass; a
// converter restarted over its whole window at each failure took seconds.
TEST(DecodeBody, MostlyUnconvertibleUtf16FinishesInOnePass) {
  const Text body = hostile::HostileShapes().back().make(2 << 20);
  ASSERT_EQ(body.substr(0, 2), "\xFF\xFE");
  const auto start = std::chrono::steady_clock::now();
  const Text text = DecodeBody(body);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_GE(text.size(), (body.size() - 2) / 2);  // a "?" at least for each unit
  EXPECT_EQ(text.find_first_not_of('?'), Text::npos);
}

}  // namespace
}  // namespace plexaro
