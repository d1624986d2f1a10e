// Settings store hot paths: writing many new keys into one section of a real file, and
// reading values back. Per-operation times are in the per_write / per_read counters.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "support/temp_dir.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

// The number of distinct keys written per iteration, which are also the keys read back.
constexpr int kWrites = 1000;
constexpr int kReads = 10000;

std::vector<Text> Keys() {
  std::vector<Text> keys;
  // The keys run from "1)关键词" to "1000)关键词" and are all different, so every write adds a key
  // instead of replacing one.
  for (int i = 1; i <= kWrites; ++i) keys.push_back(std::to_string(i) + gbk(")关键词"));
  return keys;
}

// The value is static so its GBK conversion runs once, outside the timed loops.
const Text& Value() {
  static const Text value = gbk("泛网页|新闻源|论坛|微信┊*┊site:example.com 关键词在标题");
  return value;
}

void BM_WriteTextDistinctKeys(benchmark::State& state) {
  TempDir dir;
  const Text path = dir.path() + "bench.ini";
  const std::vector<Text> keys = Keys();
  for (auto _ : state) {
    // Deleting the file and opening a new store are untimed, so every iteration writes into an
    // empty file.
    state.PauseTiming();
    RemoveFile(path);
    auto store = std::make_unique<SettingsStore>();
    store->OpenStore(path, kFileOnDisk);
    store->SelectSection(gbk("监测列表"));
    state.ResumeTiming();
    for (const Text& key : keys) benchmark::DoNotOptimize(store->WriteText(key, Value()));
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  // kIsRate with kInvert turns writes per second into seconds per write: 1000 writes in 5 ms reads
  // as 5 µs.
  state.counters["per_write"] =
      benchmark::Counter(double(state.iterations()) * kWrites,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WriteTextDistinctKeys)->Unit(benchmark::kMillisecond);

void BM_ReadText(benchmark::State& state) {
  TempDir dir;
  const std::vector<Text> keys = Keys();
  SettingsStore store;
  store.OpenStore(dir.path() + "bench.ini", kFileOnDisk);
  // Writing one key into another section first means the reads look up keys in a file that has two
  // sections.
  store.SelectSection(gbk("更新列表"));
  store.WriteText("x", "y");
  store.SelectSection(gbk("监测列表"));
  for (const Text& key : keys) store.WriteText(key, Value());
  for (auto _ : state) {
    for (int i = 0; i < kReads; ++i) {
      // 7919 and 1000 share no factor, so every 1000 consecutive i visit each key once, in
      // scattered order: i=1 gives 919, i=2 gives 838.
      benchmark::DoNotOptimize(store.ReadText(keys[size_t(i * 7919) % keys.size()]));
    }
  }
  state.counters["per_read"] =
      benchmark::Counter(double(state.iterations()) * kReads,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plexaro
