// Today's result pages: the WeChat list layout with addresses made absolute, telling
// refusals and empty pages apart, and reading link pages. The sized cases show the time
// growing with the page, not faster.
#include <benchmark/benchmark.h>

#include "core/result_page_kind.h"
#include "core/result_parser.h"
#include "quickread/link_page.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

// Fixtures are stored as UTF-8 in the sogou folder; they are converted to GBK because the parser
// and the page checks below are given GBK text.
Text Fixture(const char* name) {
  ByteSet utf8;
  ReadWholeFile(std::string(PLEXARO_BENCH_FIXTURES "/sogou/") + name, utf8);
  return Utf8ToGbk(utf8);
}

// A WeChat list page of `items` articles in today's layout.
Text ListPage(long items) {
  Text page = "<html><body><ul class=\"news-list\">";
  // Each item links to a relative /link?url=A<i>&amp;type=2 address and carries a timestamp
  // script, so the page grows linearly with `items`.
  for (long i = 0; i < items; ++i) {
    page += "<li><div class=\"txt-box\"><h3><a href=\"/link?url=A" + std::to_string(i) +
            "&amp;type=2\">title " + std::to_string(i) +
            "</a></h3><div class=\"s-p\" t=\"1498908951\"><span class=\"s2\"><script>"
            "document.write(timeConvert('1498908951'))</script></span></div></div></li>";
  }
  return page + "</ul></body></html>";
}

void ParseAll(benchmark::State& state, const Text& page) {
  // The base address lets ParseHit make the relative /link?url= addresses absolute, and kWeChat
  // selects the WeChat list layout.
  ResultParser parser(ResultParserOptions{nullptr, "https://weixin.sogou.com/weixin?type=2"});
  MonitorConfig config;
  config.dataSource = kWeChat;
  size_t hits = 0;
  for (auto _ : state) {
    long count = parser.FindResultBlocks(page);
    for (long k = 1; k <= count; ++k) hits += parser.ParseHit(k, config, "").has_value();
  }
  // Averaging parsed hits over iterations means a count below the page's item count shows items
  // the parser skipped.
  state.counters["hits/page"] = double(hits) / double(state.iterations());
  // Bytes per second put the sized cases on one scale: a linear parser keeps the same rate at
  // every size.
  state.SetBytesProcessed(int64_t(state.iterations() * page.size()));
}

void BM_ParseRealWeChatListPage(benchmark::State& state) {
  ParseAll(state, Fixture("weixin-2017-articles.html"));
}
BENCHMARK(BM_ParseRealWeChatListPage)->Unit(benchmark::kMillisecond);

void BM_ParseWeChatListOfSize(benchmark::State& state) {
  ParseAll(state, ListPage(state.range(0)));
}
// Each argument is four times the last, so time should grow about fourfold per step.
BENCHMARK(BM_ParseWeChatListOfSize)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_TellRefusalsAndEmptyPages(benchmark::State& state) {
  Text page = Fixture("web-2021-results.html");
  for (auto _ : state) {
    // Both checks read the same saved result page on every iteration; the URL is the address the
    // page is taken to come from.
    benchmark::DoNotOptimize(IsVerificationPage(page, "https://www.sogou.com/web?query=jay"));
    benchmark::DoNotOptimize(IsNoResultsPage(page));
  }
  state.SetBytesProcessed(int64_t(state.iterations() * page.size()));
}
BENCHMARK(BM_TellRefusalsAndEmptyPages)->Unit(benchmark::kMicrosecond);

void BM_LinkPageOfSize(benchmark::State& state) {
  Text page = "<script>var url = '';";
  // Each statement, such as "url += 'p3';", is 12 bytes, so 1000 statements make about 12 KB that
  // LinkPageTarget must join into one address.
  for (long i = 0; i < state.range(0); ++i) page += "url += 'p" + std::to_string(i % 10) + "';";
  page += "window.location.replace(url)</script>";
  for (auto _ : state) {
    benchmark::DoNotOptimize(LinkPageTarget(page, "https://weixin.sogou.com/link?url=x"));
  }
  state.SetBytesProcessed(int64_t(state.iterations() * page.size()));
}
BENCHMARK(BM_LinkPageOfSize)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace plexaro
