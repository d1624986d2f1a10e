// Monitoring against the fake search engine over real HTTP, without a front end.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "core/monitor_control.h"
#include "core/web_search_client.h"
#include "support/temp_dir.h"
#include "tools/fake_search_engine.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

using namespace std::chrono_literals;

// Keeps the new hits of every worker, as they arrive on the workers' threads.
class CollectingHost final : public MonitorHost {
 public:
  void CaptionChanged(const Text&) override {}
  void HitsFound(HitBatch batch) override {
    std::lock_guard<std::mutex> lock(mutex);
    auto& seen = hits[{batch.config, batch.keyword}];
    for (const HitRecord& hit : batch.hits) seen.push_back(hit.address);
    ++handOvers;
  }
  void CycleFinished(size_t config, size_t keyword) override {
    std::lock_guard<std::mutex> lock(mutex);
    ++cycles;
    ++cyclesOf[{config, keyword}];
  }
  int HandOvers() {
    std::lock_guard<std::mutex> lock(mutex);
    return handOvers;
  }
  size_t WorkersWithCycles(int atLeast) {
    std::lock_guard<std::mutex> lock(mutex);
    size_t workers = 0;
    for (const auto& [worker, count] : cyclesOf) workers += count >= atLeast;
    return workers;
  }
  void HostBlockedReported(HostBlocked event) override {
    std::lock_guard<std::mutex> lock(mutex);
    hostEvents.push_back("blocked " + event.host + " " + std::to_string(event.retryIn.count()) +
                         (event.spellStarted ? " start" : ""));
  }
  void HostUnblockedReported(HostUnblocked event) override {
    std::lock_guard<std::mutex> lock(mutex);
    hostEvents.push_back("unblocked " + event.host);
  }
  std::vector<std::string> HostEvents() {
    std::lock_guard<std::mutex> lock(mutex);
    return hostEvents;
  }
  void ProblemReported(const Text&) override { ++problems; }
  void SaveConfigs() override {}
  void MonitoringStopped() override {}

  std::mutex mutex;
  std::map<std::pair<size_t, size_t>, std::vector<Text>> hits;
  std::map<std::pair<size_t, size_t>, int> cyclesOf;
  std::vector<std::string> hostEvents;
  int handOvers = 0;
  int cycles = 0;

 private:
  std::atomic<int> problems{0};
};

class MonitorEngineTest : public ::testing::Test {
 protected:
  void Start(FakeSearchEngine::Options options = {}) {
    engine_ = std::make_unique<FakeSearchEngine>(options);
    int port = engine_->Start();
    ASSERT_GT(port, 0);
    std::string host = "127.0.0.1:" + std::to_string(port);
    host_name_ = host;
    environment_.hosts.web = environment_.hosts.news = environment_.hosts.weChat = host;
    environment_.configs = &configs_;
    environment_.host = &host_;
    environment_.makeClient = WebSearchClientFactory();
    environment_.runDirectory = dir_.path();
    environment_.secondLength = 20ms;
  }

  void AddConfig(std::vector<Text> keywords, int source = kNews) {
    MonitorConfig config;
    config.dataSource = source;
    config.keywords = std::move(keywords);
    config.enabled = true;
    config.refreshSeconds = 1;
    config.resultCount = 10;
    configs_.Append(config);
  }

  bool PollUntil(MonitorControl& control, const std::function<bool()>& done,
                 std::chrono::milliseconds limit) {
    auto deadline = SteadyClock::now() + limit;
    while (SteadyClock::now() < deadline) {
      control.Poll();
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  size_t SearchRequests() {
    size_t count = 0;
    for (const FakeSearchEngine::Request& request : engine_->Requests()) {
      count += request.path == "/news" || request.path == "/web" || request.path == "/weixin";
    }
    return count;
  }

  TempDir dir_;
  std::string host_name_;
  std::unique_ptr<FakeSearchEngine> engine_;
  MonitorConfigList configs_;
  CollectingHost host_;
  MonitorEnvironment environment_;
};

TEST_F(MonitorEngineTest, TheSnuidOfABlockedAnswerTravelsInTheNextRequest) {
  Start();
  engine_->BlockNext(2, "S123");
  AddConfig({"k"});
  MonitorControl control(environment_);
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(
      control, [&] { return host_.WorkersWithCycles(1) == 1; }, 10s));
  control.Shutdown();
  std::vector<FakeSearchEngine::Request> requests = engine_->Requests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_NE(requests[0].cookie.find("SNUID=; "), std::string::npos);
  EXPECT_NE(requests[1].cookie.find("SNUID=S123; "), std::string::npos);
  EXPECT_NE(requests[2].cookie.find("SNUID=S123; "), std::string::npos);
  EXPECT_EQ(host_.HandOvers(), 1);
}

TEST_F(MonitorEngineTest, BadAnswersNeverStopAWorker) {
  Start();
  std::mt19937 random(7);
  std::string garbage(200000, '\0');
  for (char& c : garbage) c = char(random());
  std::string huge = "<div class=\"results\">" + std::string(5 << 20, 'x');  // never closed
  std::string utf16("\xFF\xFE<\0d\0i\0v\0", 10);
  AddConfig({"k"});
  engine_->ServeNext({"", garbage, huge, utf16, "<div class=\"results\"><div class=\"rb\">"});
  MonitorControl control(environment_);
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(
      control, [&] { return host_.HandOvers() >= 1; }, 20s));
  EXPECT_EQ(control.Caption(), RunningCaption(1));
  control.Shutdown();
}

TEST_F(MonitorEngineTest, ManyKeywordsLoseAndRepeatNoHit) {
  FakeSearchEngine::Options options;
  options.newHitsPerPoll = 2;
  Start(options);
  constexpr int kKeywords = 60;
  for (int i = 0; i < kKeywords; i += 3) {
    AddConfig({"w" + std::to_string(i), "w" + std::to_string(i + 1), "w" + std::to_string(i + 2)},
              i % 2 ? kGeneralWeb : kWeChat);
  }
  MonitorControl control(environment_);
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(
      control, [&] { return host_.WorkersWithCycles(3) == kKeywords; }, 60s));
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(
      control, [&] { return !control.IsActive(); }, 10s));

  std::lock_guard<std::mutex> lock(host_.mutex);
  ASSERT_EQ(host_.hits.size(), size_t(kKeywords));
  for (const auto& [worker, addresses] : host_.hits) {
    // Hit numbers of one keyword, as reported: each exactly once, none skipped.
    std::vector<int> numbers;
    for (const Text& address : addresses) {
      size_t end = address.find_last_of("0123456789") + 1;
      size_t begin = address.find_last_not_of("0123456789", end - 1) + 1;
      numbers.push_back(std::stoi(address.substr(begin, end - begin)));
    }
    std::sort(numbers.begin(), numbers.end());
    ASSERT_GE(numbers.size(), 6u) << worker.first << "/" << worker.second;
    for (size_t i = 0; i < numbers.size(); ++i) {
      EXPECT_EQ(numbers[i], int(i + 1)) << worker.first << "/" << worker.second;
    }
  }
}

// The run's time moves only by hand here: a rest lasts until the test moves it on.
TEST_F(MonitorEngineTest, ABlockedHostRestsEveryWorkerUntilItsRestEndsThenAnswersAgain) {
  FakeSearchEngine::Options options;
  options.verificationPages = true;
  Start(options);
  ManualSteadyTime time;
  environment_.time = &time;
  environment_.hosts.blockedRestSeconds = 60;
  environment_.startSpacing = 1s;  // the second keyword starts when the test says
  engine_->BlockNext(1, "S9");
  AddConfig({"first", "second"});
  MonitorControl control(environment_);
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(
      control, [&] { return host_.WorkersWithCycles(1) == 1; }, 10s));
  EXPECT_EQ(host_.HostEvents(), std::vector<std::string>{"blocked " + host_name_ + " 60 start"});

  // Within the rest, neither the refused worker nor one that starts now asks the host.
  time.Advance(1s);
  PollUntil(
      control, [] { return false; }, 300ms);
  EXPECT_EQ(SearchRequests(), 1u);
  EXPECT_EQ(host_.HandOvers(), 0);

  time.Advance(60s);
  ASSERT_TRUE(PollUntil(
      control, [&] { return host_.WorkersWithCycles(1) == 2 && host_.HandOvers() >= 2; }, 10s));
  control.Shutdown();
  EXPECT_EQ(host_.HostEvents(), (std::vector<std::string>{"blocked " + host_name_ + " 60 start",
                                                          "unblocked " + host_name_}));
  std::vector<FakeSearchEngine::Request> requests = engine_->Requests();
  ASSERT_GE(requests.size(), 3u);  // the refusal, its verification page, the next polls
  EXPECT_TRUE(requests[1].path.starts_with("/antispider"));
  // The refused worker's next poll carries the SNUID of the verification page.
  auto next = std::find_if(requests.begin() + 2, requests.end(), [](const auto& request) {
    return request.query.find("first") != std::string::npos;
  });
  ASSERT_NE(next, requests.end());
  EXPECT_NE(next->cookie.find("SNUID=S9; "), std::string::npos) << next->cookie;
}

TEST_F(MonitorEngineTest, AKeywordWithoutResultsAsksOncePerCycle) {
  FakeSearchEngine::Options options;
  options.queriesWithoutResults = {"nothing"};
  Start(options);
  ManualSteadyTime time;  // the next cycle never comes
  environment_.time = &time;
  environment_.startSpacing = 0ms;
  AddConfig({"nothing"}, kGeneralWeb);
  AddConfig({"nothing"}, kWeChat);
  MonitorControl control(environment_);
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(
      control, [&] { return host_.WorkersWithCycles(1) == 2; }, 10s));
  control.Shutdown();
  EXPECT_EQ(SearchRequests(), 2u);
  EXPECT_EQ(host_.HandOvers(), 0);
  EXPECT_TRUE(host_.HostEvents().empty());
}

TEST_F(MonitorEngineTest, RequestsToOneHostKeepTheirSpacingAcrossWorkers) {
  Start();
  constexpr auto kSpacing = 200ms;
  environment_.hosts.requestSpacingMs = int(kSpacing.count());
  AddConfig({"a", "b", "c"});
  MonitorControl control(environment_);
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(
      control, [&] { return SearchRequests() >= 8; }, 20s));
  control.Shutdown();
  std::vector<FakeSearchEngine::Request> requests = engine_->Requests();
  // Arrival lags a start by the connection's set-up, which a busy machine stretches now
  // and then; over many requests the spacing still adds up (unpaced, three workers
  // polling every 20 ms would send them all within a few tens of milliseconds).
  auto span = requests.back().arrival - requests.front().arrival;
  EXPECT_GE(span, kSpacing * int(requests.size() - 2)) << requests.size() << " requests";
}

TEST_F(MonitorEngineTest, AWorkerWaitingForItsTurnStopsAtOnce) {
  Start();
  environment_.hosts.requestSpacingMs = 60000;
  AddConfig({"a", "b"});
  MonitorControl control(environment_);
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(
      control, [&] { return host_.WorkersWithCycles(1) == 1; }, 10s));
  PollUntil(
      control, [] { return false; }, 200ms);  // the second worker waits for its turn
  auto before = SteadyClock::now();
  control.Shutdown();
  EXPECT_LT(SteadyClock::now() - before, 2s);
  EXPECT_EQ(SearchRequests(), 1u);
}

}  // namespace
}  // namespace plexaro
