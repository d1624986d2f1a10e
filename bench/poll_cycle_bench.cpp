// One polling cycle's own work when the engine answers with hits already seen: decoding
// the page, setting the parser up for the cycle and cutting the page into hits. The
// "CompiledEachCycle" case does the set-up as it was first done, compiling both text
// cleaners again every cycle; "SharedCleaners" is today's set-up. Together they show
// what compiling once saves on every poll of every keyword.
#include <benchmark/benchmark.h>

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

size_t ParsePage(ResultParser& parser, const Text& page) {
  MonitorConfig config;
  size_t hits = 0;
  long count = parser.FindResultBlocks(page);
  for (long k = 1; k <= count; ++k) hits += parser.ParseHit(k, config, "").has_value();
  return hits;
}

// The former per-cycle set-up: the two cleaners' patterns compiled anew.
void CompileCleaners() {
  RegexObject tags, blanks;
  tags.Create("<[\\s\\S]+?>");
  blanks.Create(gbk("^[　 \\t]*$(\\r\\n)|^[ 　\\t]+|[ 　\\t]+$|\\r|\\n|\\t"));
  benchmark::DoNotOptimize(tags);
  benchmark::DoNotOptimize(blanks);
}

void RunCycles(benchmark::State& state, bool compileEachCycle) {
  const ByteSet body = RealResultPage();
  ResultParser parser(ResultParserOptions{nullptr, "https://www.sogou.com/web?query=x"});
  size_t hits = 0;
  for (auto _ : state) {
    if (compileEachCycle) CompileCleaners();
    parser.PrepareCycle();
    hits += ParsePage(parser, DecodeBody(body, CharsetHint::kDetect));
  }
  state.counters["hits/page"] = double(hits) / double(state.iterations());
}

void BM_PollCycle_CompiledEachCycle(benchmark::State& state) {
  RunCycles(state, true);
}
BENCHMARK(BM_PollCycle_CompiledEachCycle)->Unit(benchmark::kMicrosecond);

void BM_PollCycle_SharedCleaners(benchmark::State& state) {
  RunCycles(state, false);
}
BENCHMARK(BM_PollCycle_SharedCleaners)->Unit(benchmark::kMicrosecond);

// The set-up alone, before and after.
void BM_CycleSetUp_CompiledEachCycle(benchmark::State& state) {
  ResultParser parser;
  for (auto _ : state) {
    CompileCleaners();
    parser.PrepareCycle();
  }
}
BENCHMARK(BM_CycleSetUp_CompiledEachCycle)->Unit(benchmark::kMicrosecond);

void BM_CycleSetUp_SharedCleaners(benchmark::State& state) {
  ResultParser parser;
  for (auto _ : state) parser.PrepareCycle();
}
BENCHMARK(BM_CycleSetUp_SharedCleaners)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace plexaro
