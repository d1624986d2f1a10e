/*
 * Runs MonitorControl through whole monitoring runs with fakes in place of the network and the
 * window. Every client the environment makes answers from one shared Script, and RecordingHost
 * collects captions, hand-overs, problems and counters from the workers' threads under its own
 * mutex. Each fixture gets a fresh run directory named by process id, which is removed when the
 * test ends. Tests press the start button, then call Poll repeatedly, as the window's timer would,
 * until a condition holds. Some tests swap in a manual time or a failing thread maker to check
 * timing and error paths.
 */
#include "core/monitor_control.h"
#include "core/monitor_run.h"
#include "core/monitor_worker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <set>
#include <thread>

#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

using namespace std::chrono_literals;

// Scripted search responses, shared by every client of a test.
struct Script {
  // Guards requests and the count they give, since workers on several threads respond at once.
  std::mutex mutex;
  std::vector<std::pair<Text, Text>> requests;  // address, cookie
  // The first requests get a page without results.
  int failuresBeforeResults = 0;
  Text failurePage = "<html>no results</html>";

  Text Respond(const Text& address, const Text& cookie) {
    std::lock_guard<std::mutex> lock(mutex);
    requests.emplace_back(address, cookie);
    // The count includes this request: with failuresBeforeResults at 5, requests one to five get
    // the failure page and the sixth gets results.
    if (int(requests.size()) <= failuresBeforeResults) return failurePage;
    // Each hit links to the address that was asked, so a test can tell which page a hit came from.
    Text title = "hit of " + address;
    return "<div class=\"results\"><div class=\"rb\"><h3><a href=\"" + address + "\">" + title +
           "</a></h3></div></div>";
  }
};

// Holds only a borrowed pointer to the fixture's Script, which outlives every control made in a
// test body.
class ScriptedClient final : public SearchClient {
 public:
  explicit ScriptedClient(Script* script) : script_(script) {}
  void Reset() override {}
  SearchResponse Fetch(const Text& address, const Text& cookie) override {
    return {script_->Respond(address, cookie), address};
  }

 private:
  Script* script_;
};

// Records the workers' batches of new hits, on the workers' threads.
class RecordingHost final : public MonitorHost {
 public:
  void CaptionChanged(const Text& caption) override {
    std::lock_guard<std::mutex> lock(mutex);
    captions.push_back(caption);
  }
  // Moves the hits out of the batch, keeping the configuration and keyword they belong to.
  void HitsFound(HitBatch batch) override {
    std::lock_guard<std::mutex> lock(mutex);
    handOvers.push_back({batch.config, batch.keyword, std::move(batch.hits)});
  }
  void SaveConfigs() override { ++saves; }
  void MonitoringStopped() override { ++stoppedMessages; }
  void ProblemReported(const Text& problem) override {
    std::lock_guard<std::mutex> lock(mutex);
    problems.push_back(problem);
  }

  struct Record {
    size_t config, keyword;
    std::vector<HitRecord> hits;
  };
  std::mutex mutex;
  std::vector<Text> captions;
  std::vector<Record> handOvers;
  std::vector<Text> problems;
  int saves = 0;
  int stoppedMessages = 0;
};

class MonitorControlTest : public ::testing::Test {
 protected:
  // The process id in the name keeps test processes running at the same time from sharing a
  // directory; the destructor removes it with everything in it.
  MonitorControlTest() {
    directory_ = TextPath(std::filesystem::temp_directory_path()) + "/plexaro-control-" +
                 std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(FsPath(directory_));
  }
  ~MonitorControlTest() override { std::filesystem::remove_all(FsPath(directory_)); }

  // makeClient ignores the stop flag it is handed. A ten-millisecond second shrinks each
  // configured second, so the default refresh of 100 seconds becomes a one-second pause.
  MonitorEnvironment Environment() {
    MonitorEnvironment environment;
    environment.configs = &configs_;
    environment.host = &host_;
    environment.makeClient = [this](const std::atomic<bool>*) {
      return std::make_unique<ScriptedClient>(&script_);
    };
    environment.runDirectory = directory_;
    environment.secondLength = 10ms;
    return environment;
  }

  // Returns the index Append gives back; the hand-over sets show that configuration indices, like
  // keyword indices, start at 1.
  size_t AddConfig(std::vector<Text> keywords, bool enabled = true, int refreshSeconds = 100) {
    MonitorConfig config;
    config.keywords = std::move(keywords);
    config.enabled = enabled;
    config.refreshSeconds = refreshSeconds;
    config.dataSource = kNews;
    return configs_.Append(config);
  }

  // Polls like the window's timer until `done` holds or the time is up.
  template <typename Predicate>
  bool PollUntil(MonitorControl& control, Predicate done, std::chrono::milliseconds limit = 5s) {
    // Poll runs before each check, so a condition is judged after the control has had a chance to
    // act; on timeout the result is false, for an ASSERT to catch.
    auto deadline = SteadyClock::now() + limit;
    while (SteadyClock::now() < deadline) {
      control.Poll();
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  size_t HandOverCount() {
    std::lock_guard<std::mutex> lock(host_.mutex);
    return host_.handOvers.size();
  }

  // The (configuration, keyword) pairs whose workers handed over at least once: a loaded
  // machine may let one worker finish a second cycle before another's first.
  std::set<std::pair<size_t, size_t>> WorkersHeardFrom() {
    std::lock_guard<std::mutex> lock(host_.mutex);
    std::set<std::pair<size_t, size_t>> workers;
    for (const auto& record : host_.handOvers) workers.insert({record.config, record.keyword});
    return workers;
  }

  Text directory_;
  MonitorConfigList configs_;
  RecordingHost host_;
  Script script_;
};

TEST_F(MonitorControlTest, StartsOneWorkerPerKeywordOfEnabledConfigurations) {
  // Configuration 2 is disabled and the empty keyword gets no worker, so the four workers are a,
  // b, d and e.
  AddConfig({"a", "", "b"});
  AddConfig({"c"}, false);
  AddConfig({"d", "e"});
  MonitorControl control(Environment());
  control.OnStartButton();
  // This is checked straight after the press with no Poll, so the configurations are saved within
  // OnStartButton itself.
  EXPECT_EQ(host_.saves, 1);
  ASSERT_TRUE(PollUntil(control, [&] { return control.Caption() == RunningCaption(4); }));
  ASSERT_TRUE(PollUntil(control, [&] { return WorkersHeardFrom().size() >= 4; }));
  // The empty keyword keeps its index: b is keyword 3.
  EXPECT_EQ(WorkersHeardFrom(),
            (std::set<std::pair<size_t, size_t>>{{1, 1}, {1, 3}, {3, 1}, {3, 2}}));
  // A press while running stops the run, and exactly one stopped message follows.
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(control, [&] { return !control.IsActive(); }));
  EXPECT_EQ(host_.stoppedMessages, 1);
  // Ending workers rewrite the caption after "正在停止..", as they count down.
  EXPECT_EQ(host_.captions.front(), StartingCaption());
  EXPECT_NE(std::find(host_.captions.begin(), host_.captions.end(), StoppingCaption()),
            host_.captions.end());
  EXPECT_EQ(host_.captions.back(), IdleCaption());
}

// Workers are made as their start times come near (50 ms apart), so a long list
// starts over time, and a stop cancels those not started yet.
TEST_F(MonitorControlTest, ALongListStartsOverTimeAndAStopCancelsTheRest) {
  std::vector<Text> keywords;
  for (int i = 0; i < 40; ++i) keywords.push_back("k" + std::to_string(i));
  AddConfig(keywords);
  auto keywordsHandedOver = [this] {
    std::lock_guard<std::mutex> lock(host_.mutex);
    std::set<size_t> started;
    for (const auto& record : host_.handOvers) started.insert(record.keyword);
    return started.size();
  };
  {
    MonitorControl control(Environment());
    control.OnStartButton();
    // The first run lets every keyword hand over once, showing that all 40 do start in the end.
    EXPECT_TRUE(PollUntil(control, [&] { return keywordsHandedOver() == 40; }));
    control.Shutdown();
  }
  // The first control is gone by now, so only the second run's hand-overs are counted below.
  host_.handOvers.clear();

  MonitorControl control(Environment());
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(control, [&] { return HandOverCount() >= 1; }));
  control.OnStartButton();  // well before the last start time, 1.95 s after the press
  ASSERT_TRUE(PollUntil(control, [&] { return !control.IsActive(); }));
  // Gives any worker wrongly started after the stop time to hand over, so the count below would
  // catch it.
  std::this_thread::sleep_for(200ms);
  EXPECT_LT(keywordsHandedOver(), 30u);
}

TEST_F(MonitorControlTest, StopDuringAPauseEndsWorkersPromptly) {
  AddConfig({"a", "b"}, true, 1000);  // pauses of 10 s in this test's time
  MonitorControl control(Environment());
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(control, [&] { return HandOverCount() == 2; }));
  std::this_thread::sleep_for(1100ms);  // past the run's first second, both pausing
  auto pressed = SteadyClock::now();
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(control, [&] { return !control.IsActive(); }));
  // A pause ends as soon as the stop is seen (10 ms steps at most); the allowance is
  // for a loaded machine.
  EXPECT_LT(SteadyClock::now() - pressed, 100ms);
}

TEST_F(MonitorControlTest, UntickingOrDeletingEndsOnlyTheAffectedWorkers) {
  // A refresh of 5 seconds is 50 ms of real time here.
  size_t first = AddConfig({"a"}, true, 5);
  size_t second = AddConfig({"b", "c"}, true, 5);
  MonitorControl control(Environment());
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(control, [&] { return control.Caption() == RunningCaption(3); }));
  // Unticking the first configuration while running ends only its one worker, so three becomes
  // two.
  configs_.SetEnabled(first, false);
  ASSERT_TRUE(PollUntil(
      control, [&] { return control.Caption() == RunningCaption(2); }, 500ms));
  // Clearing keyword 2 of the second configuration, c, ends that worker alone.
  configs_.ClearKeyword(second, 2);
  ASSERT_TRUE(PollUntil(
      control, [&] { return control.Caption() == RunningCaption(1); }, 500ms));
  // Ticking the first again while monitoring runs starts only its worker.
  configs_.SetEnabled(first, true);
  control.StartConfig(first);
  ASSERT_TRUE(PollUntil(control, [&] { return control.Caption() == RunningCaption(2); }));
  control.Shutdown();
  EXPECT_FALSE(control.IsActive());
}

TEST_F(MonitorControlTest, RetriesFivePerPageAndCarriesTheSnuid) {
  // Five failure pages, each setting SNUID=FRESH42 in a script, come before any results.
  script_.failuresBeforeResults = 5;
  script_.failurePage = "<script>document.cookie=\"SNUID=FRESH42; path=/\"</script>";
  AddConfig({"k"});
  MonitorControl control(Environment());
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(control, [&] { return HandOverCount() >= 1; }));
  control.Shutdown();
  std::lock_guard<std::mutex> lock(script_.mutex);
  ASSERT_GE(script_.requests.size(), 6u);
  // The first five requests ask for page one without a page parameter; after five failures, the
  // sixth moves to page 2 and gets results.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(script_.requests[i].first.find("&page="), Text::npos);
  EXPECT_TRUE(script_.requests[5].first.ends_with("&page=2"));
  // The first request goes out with an empty SNUID, and the next carries the value taken from the
  // failure page.
  EXPECT_NE(script_.requests[0].second.find("SNUID=; "), Text::npos);
  EXPECT_NE(script_.requests[1].second.find("SNUID=FRESH42; "), Text::npos);
  std::lock_guard<std::mutex> hostLock(host_.mutex);
  // The hit's link is the asked address, which shows it came from page 2.
  EXPECT_NE(host_.handOvers[0].hits[0].address.find("&page=2"), Text::npos);
}

TEST_F(MonitorControlTest, WithNothingEnabledTheRunEndsAfterASecond) {
  AddConfig({"a"}, false);
  MonitorControl control(Environment());
  auto pressed = SteadyClock::now();
  control.OnStartButton();
  EXPECT_TRUE(control.IsActive());
  ASSERT_TRUE(PollUntil(control, [&] { return !control.IsActive(); }));
  // With no workers, the run still stays active for its quiet second, measured here on the wall
  // clock.
  EXPECT_GE(SteadyClock::now() - pressed, 1000ms);
  EXPECT_EQ(host_.stoppedMessages, 1);
}

TEST_F(MonitorControlTest, SecondPressWhileStartingStops) {
  AddConfig({"a", "b", "c"});
  MonitorControl control(Environment());
  control.OnStartButton();
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(control, [&] { return !control.IsActive(); }));
  EXPECT_EQ(host_.stoppedMessages, 1);
}

TEST_F(MonitorControlTest, RefreshListFilesAreRestartedEmpty) {
  // The refresh list directory lives under the run directory, and the stale file is named as a
  // news configuration's worker for keyword a would name it.
  Text lists = directory_ + gbk("刷新列表") + "/";
  std::filesystem::create_directories(FsPath(lists));
  MonitorConfig config;
  config.dataSource = kNews;
  Text name = lists + RefreshListName(config, "a");
  ASSERT_TRUE(WriteWholeFile(name + ".txt", "old run\r\n"));
  AddConfig({"a"});
  // No answer has results, so nothing new is written after the restart.
  script_.failuresBeforeResults = 1 << 30;
  MonitorControl control(Environment());
  control.OnStartButton();
  // Once the first request is seen, the old file must already have been emptied.
  ASSERT_TRUE(PollUntil(control, [&] {
    std::lock_guard<std::mutex> lock(script_.mutex);
    return !script_.requests.empty();
  }));
  ByteSet content;
  ASSERT_TRUE(ReadWholeFile(name + ".txt", content));
  EXPECT_EQ(content, "");
  control.Shutdown();
}

TEST_F(MonitorControlTest, ClashingRefreshListNamesAreReportedOnceAndMonitoringGoesOn) {
  // Same source and keyword, no site limit: both keywords want the same two files.
  AddConfig({"same", "same"});
  AddConfig({"same"});
  MonitorControl control(Environment());
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(control, [&] { return WorkersHeardFrom().size() >= 3; }));
  control.Shutdown();
  std::lock_guard<std::mutex> lock(host_.mutex);
  ASSERT_EQ(host_.problems.size(), 1u);
  EXPECT_NE(host_.problems[0].find(".txt"), Text::npos);
}

TEST_F(MonitorControlTest, ASeenListThatCannotBeSavedIsSaidOnceAndMonitoringGoesOn) {
  // A plain file takes the inibin name in the run directory, so saving the seen list fails.
  ASSERT_TRUE(WriteWholeFile(directory_ + "inibin", "a file where the directory should be"));
  // A refresh of 1 second is 10 ms here, giving at least three hand-overs quickly.
  AddConfig({"a"}, true, 1);
  MonitorControl control(Environment());
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(control, [&] { return HandOverCount() >= 3; }));
  control.Shutdown();
  std::lock_guard<std::mutex> lock(host_.mutex);
  ASSERT_EQ(host_.problems.size(), 1u);
  EXPECT_NE(host_.problems[0].find(gbk("#网址.ibn")), Text::npos);
  // The first cycle's hits are handed over even though they could not be saved.
  EXPECT_FALSE(host_.handOvers[0].hits.empty());
  EXPECT_TRUE(host_.handOvers[1].hits.empty());  // remembered for the rest of the run
}

TEST_F(MonitorControlTest, AThreadThatCannotBeMadeIsSkippedAndSaid) {
  AddConfig({"a", "b", "c"});
  MonitorEnvironment environment = Environment();
  std::atomic<int> made{0};
  environment.startThread = [&made](std::function<void()> body) {
    // The second thread requested, the one for keyword b, throws as a system out of threads would;
    // the others start normally.
    if (++made == 2) throw std::system_error(EAGAIN, std::generic_category(), "no threads");
    return std::thread(std::move(body));
  };
  MonitorControl control(environment);
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(control, [&] { return WorkersHeardFrom().size() >= 2; }));
  ASSERT_TRUE(PollUntil(control, [&] { return control.Caption() == RunningCaption(2); }));
  control.Shutdown();
  // Keywords a and c keep their indices 1 and 3 when b is skipped.
  EXPECT_EQ(WorkersHeardFrom(), (std::set<std::pair<size_t, size_t>>{{1, 1}, {1, 3}}));
  std::lock_guard<std::mutex> lock(host_.mutex);
  ASSERT_EQ(host_.problems.size(), 1u);
  EXPECT_NE(host_.problems[0].find("b"), Text::npos);
}

TEST_F(MonitorControlTest, TheQuietSecondIsCountedOnTheRunsTime) {
  AddConfig({"a"}, false);
  // ManualSteadyTime replaces the clock, so the quiet second passes only when the test advances
  // it.
  ManualSteadyTime time;
  MonitorEnvironment environment = Environment();
  environment.time = &time;
  MonitorControl control(environment);
  control.OnStartButton();
  time.Advance(999ms);
  // Poll returns true at 999 ms and false at 1001 ms, by which point the stopped message has been
  // sent.
  EXPECT_TRUE(control.Poll());
  time.Advance(2ms);
  EXPECT_FALSE(control.Poll());
  EXPECT_EQ(host_.stoppedMessages, 1);
}

TEST_F(MonitorControlTest, AWorkerPausesItsRefreshSecondsOnTheRunsTime) {
  AddConfig({"a"}, true, 20);
  ManualSteadyTime time;
  MonitorEnvironment environment = Environment();
  environment.time = &time;
  // With one-second seconds, a refresh of 20 is a 20 s pause on the manual time.
  environment.secondLength = 1000ms;
  MonitorControl control(environment);
  control.OnStartButton();
  ASSERT_TRUE(PollUntil(control, [&] { return HandOverCount() == 1; }));
  // Nineteen seconds are not enough for a second hand-over; another 1001 ms reaches 20.001 s, and
  // one follows.
  time.Advance(19s);
  std::this_thread::sleep_for(50ms);  // a worker that wrongly woke would poll now
  control.Poll();
  EXPECT_EQ(HandOverCount(), 1u);
  time.Advance(1001ms);
  EXPECT_TRUE(PollUntil(control, [&] { return HandOverCount() == 2; }));
  control.Shutdown();
}

// Workers that start or end together must leave the caption at the final count: a count
// published after a later one would stay on screen until the next worker comes or goes.
TEST_F(MonitorControlTest, WorkersStartingAndEndingTogetherLeaveTheRightCount) {
  // Sixteen threads held at a barrier call the same step together, a hundred times over, to catch
  // a caption published out of order.
  constexpr int kWorkers = 16;
  for (int trial = 0; trial < 100; ++trial) {
    MonitorRun run(Environment());
    // First all workers start, then all end, on one MonitorRun built without a control; the last
    // caption must read 16 and then 0.
    for (auto step : {&MonitorRun::WorkerStarted, &MonitorRun::WorkerEnded}) {
      std::atomic<int> ready{0};
      std::vector<std::thread> threads;
      for (int i = 0; i < kWorkers; ++i) {
        threads.emplace_back([&] {
          ++ready;
          while (ready.load() < kWorkers) std::this_thread::yield();
          (run.*step)();
        });
      }
      for (std::thread& thread : threads) thread.join();
      std::lock_guard<std::mutex> lock(host_.mutex);
      int expected = step == &MonitorRun::WorkerStarted ? kWorkers : 0;
      ASSERT_EQ(host_.captions.back(), RunningCaption(expected)) << "trial " << trial;
    }
  }
}

}  // namespace
}  // namespace plexaro
