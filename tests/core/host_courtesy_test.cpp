#include "core/host_courtesy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace plexaro {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A clock that moves only when the test says so.
struct ManualClock {
  std::atomic<CourtesyClock::rep> ticks{CourtesyClock::now().time_since_epoch().count()};
  CourtesyClock::time_point Now() const {
    return CourtesyClock::time_point(CourtesyClock::duration(ticks.load()));
  }
  void Advance(CourtesyClock::duration by) { ticks += by.count(); }
  CourtesyNow Reader() {
    return [this] { return Now(); };
  }
};

TEST(HostRests, RestsDoubleInARowUpToHalfAnHourAndEndOnANormalAnswer) {
  ManualClock clock;
  HostRests rests(seconds(60), clock.Reader());
  const char* host = "www.sogou.com:80";
  EXPECT_FALSE(rests.RestsUntil(host));
  struct Step {
    bool blocked;    // else a normal answer
    long restAfter;  // seconds of rest the step leaves; 0: none
    bool started;
  };
  const Step steps[] = {{true, 60, true},    {true, 120, false}, {true, 240, false},
                        {true, 480, false},  {true, 960, false}, {true, 1800, false},
                        {true, 1800, false}, {false, 0, false},  {true, 60, true}};
  for (const Step& step : steps) {
    if (step.blocked) {
      HostRests::Rest rest = rests.NoteBlocked(host);
      EXPECT_EQ(rest.length, seconds(step.restAfter));
      EXPECT_EQ(rest.spellStarted, step.started);
      EXPECT_TRUE(rest.renewed);
      EXPECT_EQ(rest.until, clock.Now() + seconds(step.restAfter));
      EXPECT_EQ(rests.RestsUntil(host), rest.until);
      clock.Advance(seconds(step.restAfter));  // the next try comes when the rest is over
      EXPECT_FALSE(rests.RestsUntil(host));
    } else {
      EXPECT_TRUE(rests.NoteAnswered(host));
      EXPECT_FALSE(rests.NoteAnswered(host));  // no spell to end any more
    }
  }
}

TEST(HostRests, RefusalsDuringARestAndOtherHostsLeaveItAlone) {
  ManualClock clock;
  HostRests rests(seconds(10), clock.Reader());
  HostRests::Rest first = rests.NoteBlocked("h:80");
  clock.Advance(seconds(3));
  // Other workers' requests, sent before the rest began, come back refused too.
  HostRests::Rest again = rests.NoteBlocked("h:80");
  EXPECT_FALSE(again.spellStarted);
  EXPECT_FALSE(again.renewed);
  EXPECT_EQ(again.length, seconds(10));
  EXPECT_EQ(again.until, first.until);
  // Host and port name a host: the same name on another port is not resting.
  EXPECT_FALSE(rests.RestsUntil("h:8080"));
  EXPECT_TRUE(rests.NoteBlocked("h:8080").spellStarted);
  EXPECT_TRUE(rests.NoteAnswered("h:80"));
  EXPECT_FALSE(rests.RestsUntil("h:80"));
  EXPECT_TRUE(rests.RestsUntil("h:8080"));
}

TEST(RequestHost, IsTheHostInLowerCaseAndThePortOrTheSchemes) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://www.sogou.com/web?query=a", "www.sogou.com:80"},
      {"https://Weixin.Sogou.COM/weixin?type=2", "weixin.sogou.com:443"},
      {"http://127.0.0.1:8080/news?query=a", "127.0.0.1:8080"},
      {"http://user@host:81/", "host:81"},
      {"www.sogou.com/web?query=a", "www.sogou.com:80"},
      {"www.sogou.com:8000/web", "www.sogou.com:8000"},
      {"http://[::1]:81/web", "[::1]:81"},
      {"http://[::1]/web", "[::1]:80"},
  };
  for (const auto& [address, host] : cases) EXPECT_EQ(RequestHost(address), host) << address;
}

TEST(RequestPacer, SpacesTurnsPerHostOnTheGivenClock) {
  ManualClock clock;
  RequestPacer pacer(milliseconds(500), clock.Reader());
  auto never = [] { return false; };
  EXPECT_TRUE(pacer.WaitTurn("a:80", never));
  EXPECT_TRUE(pacer.WaitTurn("b:80", never));  // another host has its own turns
  std::atomic<bool> done{false};
  std::thread second([&] {
    EXPECT_TRUE(pacer.WaitTurn("a:80", never));
    done = true;
  });
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_FALSE(done.load());  // the clock has not moved: still waiting
  clock.Advance(milliseconds(500));
  pacer.Wake();
  second.join();
  EXPECT_TRUE(done.load());
}

TEST(RequestPacer, AStopEndsTheWaitWithoutATurn) {
  ManualClock clock;
  RequestPacer pacer(milliseconds(1000), clock.Reader());
  std::atomic<bool> stop{false};
  auto stopped = [&] { return stop.load(); };
  EXPECT_TRUE(pacer.WaitTurn("h:80", stopped));
  auto waiting = std::async(std::launch::async, [&] { return pacer.WaitTurn("h:80", stopped); });
  EXPECT_EQ(waiting.wait_for(milliseconds(50)), std::future_status::timeout);
  stop = true;
  pacer.Wake();
  ASSERT_EQ(waiting.wait_for(seconds(5)), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  // The given-back turn is the next one: one spacing after the first, not two.
  stop = false;
  clock.Advance(milliseconds(1000));
  auto next = std::async(std::launch::async, [&] { return pacer.WaitTurn("h:80", stopped); });
  bool inTime = next.wait_for(seconds(5)) == std::future_status::ready;
  stop = true;  // releases a wait that went wrong
  pacer.Wake();
  EXPECT_TRUE(inTime);
  EXPECT_TRUE(next.get() || !inTime);
}

TEST(RequestPacer, RealClockWorkersNeverStartCloserThanTheSpacing) {
  RequestPacer pacer(milliseconds(40));
  std::mutex mutex;
  std::vector<CourtesyClock::time_point> starts;
  std::vector<std::thread> workers;
  const CourtesyClock::time_point begin = CourtesyClock::now();
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&] {
      for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(pacer.WaitTurn("h:80", [] { return false; }));
        std::lock_guard<std::mutex> lock(mutex);
        starts.push_back(CourtesyClock::now());
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::sort(starts.begin(), starts.end());
  ASSERT_EQ(starts.size(), 12u);
  // The twelfth turn comes eleven spacings after the first at the earliest (a lower
  // bound only: load cannot break it).
  EXPECT_GE(starts.back() - begin, milliseconds(11 * 40));
}

TEST(RequestPacer, NoSpacingNeverWaits) {
  ManualClock clock;
  RequestPacer pacer(milliseconds(0), clock.Reader());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(pacer.WaitTurn("h:80", [] { return false; }));
}

}  // namespace
}  // namespace plexaro
