// Growth table: every parser and extractor entry point on pages of 100 KB, 500 KB and
// 2 MB of each hostile shape, on deep nesting (depth 1k to 20k) and on flat runs (10k
// to 100k siblings). A linear entry point takes about five times as long at 500 KB as
// at 100 KB; the goal is under 200 ms for any 2 MB page.
//
// Names read entry/shape/size; pick rows with --benchmark_filter.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "tests/support/hostile_pages.h"

namespace plexaro {
namespace {

using hostile::EntryPoint;

void Run(benchmark::State& state, const EntryPoint& entry, const Text& page) {
  for (auto _ : state) benchmark::DoNotOptimize(entry(page));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
  state.counters["KB"] = double(page.size()) / 1024;
}

void Register(const std::string& name, std::function<Text()> make) {
  auto page = std::make_shared<Text>();
  for (const auto& [entryName, entry] : hostile::EntryPoints()) {
    const EntryPoint* e = &entry;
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
