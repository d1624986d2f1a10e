/*
 * Drives QuickReadController against a recording window, a page server that can hold pages back,
 * and a hand-run UI queue, so each test can check exactly what the controller writes and when. The
 * controller posts its UI work through the PostedCalls queue, and tests pump that queue with
 * RunPending until Busy() turns false. FakeView records every write and setter. Its tab switch
 * calls back into the controller, as a real tab control would. The factory makes a new fetcher per
 * request, but all of them share one Shared record, which counts fetches and holds the gates.
 */
#include "quickread/quick_read_controller.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>

#include "support/temp_dir.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

using namespace std::chrono_literals;

// One list row as the fake view serves it; read turns true once the controller marks the row.
struct Row {
  Text title, address;
  bool read = false;
};

// The window as the controller sees it, recording what is written.
class FakeView final : public PreviewView {
 public:
  // A value of -1 stands for no selection, which NoSelectionDoesNothing relies on.
  long SelectedRow() const override { return selected; }
  // Row numbers index rows directly, so tests only select rows they have added.
  Text RowTitle(long row) const override { return rows[size_t(row)].title; }
  Text RowAddress(long row) const override { return rows[size_t(row)].address; }
  void MarkRowRead(long row) override { rows[size_t(row)].read = true; }
  void WriteHtml(const Text& html) override { written.push_back(html); }
  void SetOriginalPageLink(const Text& address) override { originalLink = address; }
  void SetCacheFileLink(const Text& path) override { cacheLink = path; }
  void SetCopyTexts(const Text& content, const Text& title) override {
    copyContent = content;
    copyTitle = title;
  }
  void ShowReadProblem(const Text& why) override { problem = why; }
  // Tab 1 is the quick-read tab. ShowQuickReadTab reports the switch through onTabChange, the same
  // path a user's click takes, so tests can see whether the controller's own switch blanks the
  // preview.
  bool QuickReadTabShown() const override { return tab == 1; }
  void ShowQuickReadTab() override {
    tab = 1;
    if (onTabChange) onTabChange(1);
  }

  // Every WriteHtml call is kept in order, and tests count entries to tell a waiting page from a
  // finished one.
  std::vector<Row> rows;
  long selected = -1;
  std::vector<Text> written;
  Text originalLink, cacheLink, copyContent, copyTitle, problem;
  int tab = 0;
  std::function<void(int)> onTabChange;
};

// Serves pages by address; a page may be held back until the test releases it.
class GatedFetcher final : public QuickReadFetcher {
 public:
  // The factory returns a new GatedFetcher per request, so state that must outlive one fetcher
  // lives here; fetches counts calls across all of them.
  struct Shared {
    std::map<Text, Text> pages;
    // A gate blocks FetchPage for its address until the test fulfils the promise behind the shared
    // future.
    std::map<Text, std::shared_future<void>> gates;
    std::atomic<int> fetches{0};
  };
  explicit GatedFetcher(Shared* shared) : shared_(shared) {}
  // The call is counted before any wait, so a held page counts while still blocked. An unknown
  // address yields empty text, which the failure tests use to make a page fail.
  Text FetchPage(Text& address) override {
    ++shared_->fetches;
    if (auto gate = shared_->gates.find(address); gate != shared_->gates.end()) {
      gate->second.wait();
    }
    auto page = shared_->pages.find(address);
    return page == shared_->pages.end() ? Text() : page->second;
  }
  Text Fetch(const Text&) override { return Text(); }

 private:
  Shared* shared_;
};

// A queue of calls for the UI thread, like a queued connection: posting never waits.
class PostedCalls {
 public:
  // Post only appends and wakes a waiter, so the side that posts never blocks on the UI side.
  void Post(std::function<void()> call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
    posted_.notify_all();
  }
  // Waits up to `wait` for at least one call, then takes the whole queue and runs it after
  // unlocking. Calls that post further calls therefore do not deadlock, and their new posts run on
  // the next pump.
  void RunPending(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    posted_.wait_for(lock, wait, [&] { return !calls_.empty(); });
    std::deque<std::function<void()>> calls;
    calls.swap(calls_);
    lock.unlock();
    for (auto& call : calls) call();
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> calls_;
};

class QuickReadControllerTest : public ::testing::Test {
 protected:
  QuickReadControllerTest() {
    // Row A's host is in mixed case; the first test expects the page header to keep that case.
    view_.rows = {{"Title A", "http://Jingyan.Baidu.com/a"},
                  {"Title B", "http://jingyan.baidu.com/b"}};
    shared_.pages["http://Jingyan.Baidu.com/a"] =
        "<div class=\"exp-content format-exp\">A body</div>";
    shared_.pages["http://jingyan.baidu.com/b"] =
        "<div class=\"exp-content format-exp\">B body</div>";
    QuickReadOptions options;
    // A 1ms retry pause keeps any retry from slowing the tests.
    options.retryPause = 1ms;
    // The poster queues onto ui_, and the fetcher factory ignores its stop flag and always serves
    // shared_.
    controller_ = std::make_unique<QuickReadController>(
        view_, dir_.path(), [this](std::function<void()> call) { ui_.Post(std::move(call)); },
        [this](const std::atomic<bool>*) { return std::make_unique<GatedFetcher>(&shared_); },
        options);
    // This is set after construction because the callback needs controller_ to exist.
    view_.onTabChange = [this](int index) { controller_->OnTabEvent(index); };
  }

  // Mirrors a user click: the view's selection changes and is reported before the preview is asked
  // for.
  void Click(long row) {
    view_.selected = row;
    controller_->SelectionChanged(row);
    controller_->PreviewSelectedHit();
  }

  // Runs the UI side until every request has finished.
  void Settle() {
    // Up to 2000 pumps of at most 5ms each, about ten seconds, before the assertion gives up.
    for (int i = 0; i < 2000 && controller_->Busy(); ++i) ui_.RunPending(5ms);
    ASSERT_FALSE(controller_->Busy());
  }

  TempDir dir_;
  FakeView view_;
  GatedFetcher::Shared shared_;
  PostedCalls ui_;
  std::unique_ptr<QuickReadController> controller_;
};

// The first click writes the waiting page at once and the real page after pumping. The second
// click is answered from the cache and writes the same HTML straight away, without a fetch.
TEST_F(QuickReadControllerTest, FirstPreviewFetchesAndTheSecondComesFromTheCache) {
  Click(0);
  ASSERT_EQ(view_.written.size(), 1u);
  EXPECT_EQ(view_.written[0], QuickReadController::WaitingPage());
  Settle();
  ASSERT_EQ(view_.written.size(), 2u);
  Text shown = view_.written[1];
  // The page must begin with the bracketed, red-styled host, followed by a link to the address and
  // the title.
  EXPECT_EQ(shown.find(gbk("【<font style=color:red>Jingyan.Baidu.com</font>】")), 0u);
  EXPECT_NE(shown.find("<a href=\"http://Jingyan.Baidu.com/a\" title="), Text::npos);
  EXPECT_NE(shown.find("target=\"_blank\">Title A</a><hr>"), Text::npos);
  EXPECT_NE(shown.find("A body"), Text::npos);
  EXPECT_TRUE(view_.rows[0].read);
  EXPECT_EQ(view_.tab, 1);  // switched to the quick-read tab without blanking it
  EXPECT_EQ(view_.copyTitle, "Title A");
  EXPECT_NE(view_.copyContent.find("A body"), Text::npos);
  EXPECT_EQ(view_.originalLink, "http://Jingyan.Baidu.com/a");
  EXPECT_EQ(view_.cacheLink, QuickReadCachePath(dir_.path(), "http://Jingyan.Baidu.com/a"));

  // The count is taken before the second click, so any new fetch would show as a difference.
  int fetches = shared_.fetches;
  Click(0);
  EXPECT_EQ(shared_.fetches, fetches);
  ASSERT_EQ(view_.written.size(), 3u);  // no waiting page this time
  EXPECT_EQ(view_.written[2], shown);
}

TEST_F(QuickReadControllerTest, ALaterPreviewWinsAndTheEarlierWritesNothing) {
  // A is held at its gate while B completes. Releasing A afterwards must not write, mark row 0
  // read, or change the copy texts.
  std::promise<void> releaseA;
  shared_.gates["http://Jingyan.Baidu.com/a"] = releaseA.get_future().share();
  Click(0);
  Click(1);
  // B arrives while A is held back.
  for (int i = 0; i < 2000 && view_.written.size() < 3; ++i) ui_.RunPending(5ms);
  // Three writes: a waiting page for each click and B's result.
  ASSERT_EQ(view_.written.size(), 3u);
  EXPECT_NE(view_.written[2].find("B body"), Text::npos);
  releaseA.set_value();
  Settle();
  EXPECT_EQ(view_.written.size(), 3u);
  EXPECT_FALSE(view_.rows[0].read);
  EXPECT_EQ(view_.copyTitle, "Title B");
}

TEST_F(QuickReadControllerTest, AFailedPageShowsTheFailureTextAndMarksTheRow) {
  // No page is served for this address, so the fetch returns empty text. The controller still
  // writes the failure text under the row's title and marks the row read, but writes no cache
  // file.
  view_.rows.push_back({"Gone", "http://gone.example/x"});
  Click(2);
  Settle();
  EXPECT_NE(view_.written.back().find(QuickReadFailureText()), Text::npos);
  EXPECT_NE(view_.written.back().find(">Gone</a><hr>"), Text::npos);
  EXPECT_TRUE(view_.rows[2].read);
  EXPECT_FALSE(FileExists(QuickReadCachePath(dir_.path(), "http://gone.example/x")));
}

// The reason stays in problem after a failure and is cleared as soon as the next click starts its
// fetch.
TEST_F(QuickReadControllerTest, AFailedPageSaysWhyUntilAPageIsShown) {
  view_.rows.push_back({"Gone", "http://gone.example/x"});
  Click(2);
  Settle();
  EXPECT_EQ(view_.problem, gbk("网页内容为空"));
  Click(0);
  EXPECT_EQ(view_.problem, "");  // cleared while the next page is fetched
  Settle();
  EXPECT_EQ(view_.problem, "");
  EXPECT_NE(view_.written.back().find("A body"), Text::npos);
}

TEST_F(QuickReadControllerTest, TheUsersTabSwitchBlanksThePreview) {
  // Calling OnTabEvent directly stands for a user's switch. Leaving the tab (0) writes nothing,
  // and entering it (1) writes an empty page.
  controller_->OnTabEvent(0);
  EXPECT_TRUE(view_.written.empty());
  controller_->OnTabEvent(1);
  ASSERT_EQ(view_.written.size(), 1u);
  EXPECT_EQ(view_.written[0], "");
}

TEST_F(QuickReadControllerTest, NoSelectionDoesNothing) {
  // Row -1 writes nothing and starts no request.
  Click(-1);
  EXPECT_TRUE(view_.written.empty());
  EXPECT_FALSE(controller_->Busy());
}

}  // namespace
}  // namespace plexaro
