// One polling cycle's own work when the engine answers with hits already seen: decoding
// the page, setting the parser up for the cycle and cutting the page into hits, on the
// saved real page (240 KB) and on a small page of ten hits like the fake engine's.
//
// "Former" adds what every cycle used to do besides: compiling both text cleaners again
// and opening (then closing) the two character converters the page's decoding needed.
// "Today" is the cycle as it runs now. The difference is what every poll of every
// keyword saves.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include "core/result_parser.h"
#include "web/charset.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

ByteSet RealResultPage() {
  ByteSet utf8;
  ReadWholeFile(std::string(PLEXARO_BENCH_FIXTURES "/sogou/web-2021-results.html"), utf8);
  return utf8;
}

// Ten result blocks in UTF-8, about the size of a page of the fake engine.
ByteSet SmallResultPage() {
  ByteSet page =
      "<html><head><meta charset=\"utf-8\"><title>\xE7\xBB\x93\xE6\x9E\x9C</title></head>"
      "<body><div id=\"main\"><div class=\"results\">\n";
  for (int i = 0; i < 10; ++i) {
    std::string n = std::to_string(i);
    page += "<div class=\"vrwrap\"><h3><a href=\"http://example.com/" + n +
            "\">\xE6\xA0\x87\xE9\xA2\x98 " + n + "</a></h3><cite>example.com 2026-12-1" +
            "</cite></div>\n";
  }
  return page + "</div></div></body></html>";
}

size_t ParsePage(ResultParser& parser, const Text& page) {
  MonitorConfig config;
  size_t hits = 0;
  long count = parser.FindResultBlocks(page);
  for (long k = 1; k <= count; ++k) hits += parser.ParseHit(k, config, "").has_value();
  return hits;
}

// The set-up each cycle used to repeat.
void FormerSetUp() {
  RegexObject tags, blanks;
  tags.Create("<[\\s\\S]+?>");
  blanks.Create(gbk("^[　 \\t]*$(\\r\\n)|^[ 　\\t]+|[ 　\\t]+$|\\r|\\n|\\t"));
  benchmark::DoNotOptimize(tags);
  benchmark::DoNotOptimize(blanks);
  for (auto [to, from] : {std::pair{"UTF-32LE", "UTF-8"}, std::pair{"GBK", "UTF-32LE"}}) {
    iconv_t converter = iconv_open(to, from);
    if (converter != iconv_t(-1)) iconv_close(converter);
  }
}

void RunCycles(benchmark::State& state, const ByteSet& body, bool former) {
  ResultParser parser(ResultParserOptions{nullptr, "https://www.sogou.com/web?query=x"});
  size_t hits = 0;
  for (auto _ : state) {
    if (former) FormerSetUp();
    parser.PrepareCycle();
    hits += ParsePage(parser, DecodeBody(body, CharsetHint::kDetect));
  }
  state.counters["hits/page"] = double(hits) / double(state.iterations());
}

BENCHMARK_CAPTURE(RunCycles, RealPage_Former, RealResultPage(), true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunCycles, RealPage_Today, RealResultPage(), false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunCycles, SmallPage_Former, SmallResultPage(), true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunCycles, SmallPage_Today, SmallResultPage(), false)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace plexaro
