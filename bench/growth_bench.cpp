// Growth table: every parser and extractor entry point on pages of 100 KB, 500 KB and
// 2 MB of each hostile shape, on deep nesting (depth 1k to 20k) and on flat runs (10k
// to 100k siblings). A linear entry point takes about five times as long at 500 KB as
// at 100 KB; the goal is under 200 ms for any 2 MB page.
//
// Names read entry/shape/size; pick rows with --benchmark_filter.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>

#include "core/result_parser.h"
#include "core/tag_object.h"
#include "quickread/bare_text.h"
#include "quickread/body_extractor.h"
#include "quickread/link_fixing.h"
#include "tests/support/hostile_pages.h"
#include "web/charset.h"
#include "web/markers.h"
#include "web/text_helpers.h"

namespace plexaro {
namespace {

using Entry = std::function<void(const Text&)>;

long ParseAllHits(const Text& page) {
  // The shape stands inside a results container and one result block, where the
  // monitor's parser meets it.
  const Text wrapped = "<div class=\"results\"><div class=\"rb\"><h3><a href=\"/x\">" + page +
                       "</a></h3><cite>s 2024-1-1</cite></div></div>";
  ResultParser parser;
  MonitorConfig config;
  long hits = parser.FindResultBlocks(page);
  const long n = parser.FindResultBlocks(wrapped);
  for (long k = 1; k <= n; ++k) hits += parser.ParseHit(k, config, "t").has_value();
  return hits;
}

Text Extract(const Text& page, ExtractMode mode) {
  BodyExtractor extractor;
  extractor.Prepare();
  return extractor.Extract(page, mode, "<div class=\"x\">|<img file=a>");
}

long MarkerWalk(const Text& page) {
  long pieces = 0;
  for (long position = 1;;) {
    const long before = position;
    TextBetween(page, "<div", ">", &position);
    if (position == before) return pieces;
    ++pieces;
  }
}

const std::map<std::string, Entry>& Entries() {
  static const std::map<std::string, Entry> entries = {
      {"find_class",
       [](const Text& p) {
         TagObject tags;
         benchmark::DoNotOptimize(tags.FindElement(p, "div", {"class"}, {"results"}));
       }},
      {"collect",
       [](const Text& p) {
         TagObject tags;
         benchmark::DoNotOptimize(tags.CollectAll(p, "div|img|a", {"class", "src"}, {"", ""}));
       }},
      {"results", [](const Text& p) { benchmark::DoNotOptimize(ParseAllHits(p)); }},
      {"extract_block",
       [](const Text& p) { benchmark::DoNotOptimize(Extract(p, ExtractMode::BlockDensity)); }},
      {"extract_group",
       [](const Text& p) { benchmark::DoNotOptimize(Extract(p, ExtractMode::GroupDensity)); }},
      {"markers_all",
       [](const Text& p) { benchmark::DoNotOptimize(Extract(p, ExtractMode::MarkerAll)); }},
      {"text_between", [](const Text& p) { benchmark::DoNotOptimize(MarkerWalk(p)); }},
      {"fix_links",
       [](const Text& p) {
         Text page = p;
         benchmark::DoNotOptimize(FixLinks("http://h.com/a/b.html", page));
       }},
      {"decode_body", [](const Text& p) { benchmark::DoNotOptimize(DecodeBody(p)); }},
      {"entities", [](const Text& p) { benchmark::DoNotOptimize(DecodeEntities(p)); }},
      {"bare_text", [](const Text& p) { benchmark::DoNotOptimize(BareText(p)); }},
  };
  return entries;
}

void Run(benchmark::State& state, const Entry& entry, const Text& page) {
  for (auto _ : state) entry(page);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
  state.counters["KB"] = double(page.size()) / 1024;
}

void Register(const std::string& name, std::function<Text()> make) {
  auto page = std::make_shared<Text>();
  for (const auto& [entryName, entry] : Entries()) {
    const Entry* e = &entry;
    benchmark::RegisterBenchmark((entryName + "/" + name).c_str(), [page, make,
                                                                    e](benchmark::State& state) {
      if (page->empty()) *page = make();
      Run(state, *e, *page);
    })->Unit(benchmark::kMillisecond);
  }
}

const bool registered = [] {
  for (size_t depth : {1000, 5000, 20000}) {
    Register("nested/" + std::to_string(depth), [depth] { return hostile::NestedDivs(depth); });
  }
  for (size_t n : {10000, 100000}) {
    Register("flat/" + std::to_string(n), [n] { return hostile::FlatDivs(n); });
  }
  for (const hostile::Shape& shape : hostile::HostileShapes()) {
    for (size_t kb : {100, 500, 2048}) {
      Register(std::string(shape.name) + "/" + std::to_string(kb) + "KB",
               [&shape, kb] { return shape.make(kb * 1024); });
    }
  }
  return true;
}();

}  // namespace
}  // namespace plexaro
