// Saving 100 configurations into the configuration file on disk: into a fresh file (every
// key new), and over a file that holds them already with other values (every value
// changes). Times are per save.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/config_file.h"
#include "support/temp_dir.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

constexpr int kConfigs = 100;

// 100 configurations of five keywords each; `variant` changes every stored value.
void Fill(MonitorConfigList& configs, int variant) {
  for (int i = 1; i <= kConfigs; ++i) {
    MonitorConfig config;
    config.dataSource = (i + variant) % 4;
    config.siteLimit = variant ? "news.example.com" : "example.org";
    for (const char* keyword : {"天气", "新闻", "人工智能", "外星文明", "中国"}) {
      config.keywords.push_back(gbk(keyword) + std::to_string(i * 10 + variant));
    }
    config.keywordInTitle = variant != 0;
    config.completeMatch = variant == 0;
    config.resultCount = 20 + variant;
    config.refreshSeconds = 30 + variant;
    config.enabled = variant != 0;
    configs.Append(config);
  }
}

void BM_SaveConfigsIntoFreshFile(benchmark::State& state) {
  TempDir dir;
  MonitorConfigList configs;
  Fill(configs, 0);
  for (auto _ : state) {
    state.PauseTiming();
    RemoveFile(dir.path() + ConfigFileName());
    auto store = std::make_unique<SettingsStore>();
    store->OpenStore(dir.path() + ConfigFileName(), kFileOnDisk);
    state.ResumeTiming();
    SaveMonitorConfigs(*store, configs, false);
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SaveConfigsIntoFreshFile)->Unit(benchmark::kMillisecond);

void BM_SaveChangedConfigs(benchmark::State& state) {
  TempDir dir;
  MonitorConfigList variants[2];
  Fill(variants[0], 0);
  Fill(variants[1], 1);
  SettingsStore store;
  store.OpenStore(dir.path() + ConfigFileName(), kFileOnDisk);
  SaveMonitorConfigs(store, variants[0], false);
  int next = 1;
  for (auto _ : state) {
    SaveMonitorConfigs(store, variants[next], next != 0);
    next ^= 1;
  }
}
BENCHMARK(BM_SaveChangedConfigs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plexaro
