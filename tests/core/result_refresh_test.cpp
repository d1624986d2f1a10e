/*
 * Tests the path a batch of hits takes from a worker to the window. SeenListBook::Take keeps only
 * the hits no seen list knows and saves them. RefreshListFiles::Prepend puts their lines at the
 * head of the txt and html list files. ResultRefresher::RefreshResultList then shows them as rows,
 * beeps and sets the title caption. The fixture opens a settings store in a temporary directory
 * and appends one configuration with the keywords "k", "" and "w"; every refresh goes through
 * configuration 1. A manual clock lets the tests step time to probe the beep's rate limit.
 */
#include "core/result_refresh.h"

#include <gtest/gtest.h>

#include "core/monitor_run.h"
#include "core/refresh_list_files.h"
#include "core/seen_list_book.h"
#include "core/seen_lists.h"
#include "settings/settings_store.h"
#include "support/temp_dir.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

using namespace std::chrono_literals;

// Counts calls instead of sounding, so a test can see how often the refresher chose to beep.
class CountingBeeper final : public Beeper {
 public:
  void Beep() override { ++beeps; }
  int beeps = 0;
};

class ResultRefreshTest : public ::testing::Test {
 protected:
  ResultRefreshTest() {
    // The store file lies in the same temporary directory as the seen-list side files and the list
    // files, so the reopen test can open it again by the same path.
    store_.OpenStore(dir_.path() + ConfigName(), 0);
    MonitorConfig config;
    config.dataSource = kNews;
    // No test refreshes the empty second keyword; they use keyword 1 ("k") and keyword 3 ("w").
    config.keywords = {"k", "", "w"};
    config.siteLimit = "example.com";
    configs_.Append(config);
    // The list files take the prefix "lists"; the tests read them back as "lists.txt" and
    // "lists.html".
    files_ = RefreshListFiles::Restart(dir_.path(), "lists");
  }

  static Text ConfigName() { return gbk("Zavrin·Plexaro.ini"); }

  // The new hits of configuration `config`'s keyword `keyword` among `hits`, by the seen
  // lists of `book`, as a worker finds them.
  SeenListBook::Update Take(SeenListBook& book, size_t config, size_t keyword,
                            const std::vector<HitRecord>& hits) {
    // The key is built from the whole configuration plus the keyword's text. Two configurations
    // that give the same key therefore share one seen list, as the twin test shows.
    return book.Take(SeenListKey(configs_.Get(config), configs_.Keyword(config, keyword)), hits);
  }

  // As a worker and then the window do: the new hits found and saved, the lines in front
  // of the lists, then the batch shown.
  std::vector<HitRecord> Refresh(std::vector<HitRecord> hits, size_t keyword = 1) {
    latest_ = std::move(hits);
    SeenListBook::Update update = Take(book_, 1, keyword, latest_);
    // The new lines go in front of the files before the window sees the batch, so the newest hits
    // head both files.
    files_->Prepend(update.fresh.txtLines, update.fresh.htmlLines);
    MonitorConfig config = configs_.Get(1);
    Text word = configs_.Keyword(1, keyword);
    // The batch carries both indices, the data source's display name and the keyword column. For
    // keyword "k" with site limit example.com, that column reads "k site:example.com".
    refresher_.RefreshResultList(HitBatch{1, keyword, DataSourceName(config.dataSource),
                                          KeywordColumn(config, word), update.fresh.hits});
    // Only the hits the seen lists did not know; an empty vector means the refresh added nothing.
    return update.fresh.hits;
  }

  ByteSet File(const Text& name) {
    ByteSet content;
    ReadWholeFile(dir_.path() + name, content);
    return content;
  }

  TempDir dir_;
  SettingsStore store_;
  MonitorConfigList configs_;
  ResultListModel list_;
  TreeModel tree_;
  CountingBeeper beeper_;
  ManualSteadyTime time_;
  // Members are built in declaration order, so list_, tree_, beeper_ and time_ exist before
  // refresher_ takes them, and dir_ exists before book_ uses its path.
  ResultRefresher refresher_{list_, tree_, beeper_, time_};
  SeenListBook book_{dir_.path()};
  std::unique_ptr<RefreshListFiles> files_;
  std::vector<HitRecord> latest_;
};

TEST_F(ResultRefreshTest, FirstRefreshShowsAllAndAnIdenticalOneNothing) {
  std::vector<HitRecord> hits = {{"T1", "a1", "t1"}, {"T2", "a2", "t2"}};
  EXPECT_EQ(Refresh(hits).size(), 2u);
  ASSERT_EQ(list_.RowCount(), 2u);
  EXPECT_EQ(list_.Row(0).title, "T1");
  EXPECT_EQ(list_.Row(1).title, "T2");
  EXPECT_EQ(list_.Row(0).source, gbk("新闻源"));
  EXPECT_EQ(list_.Row(0).keyword, "k site:example.com");
  EXPECT_EQ(list_.Row(0).image, kRowUnreadImage);
  EXPECT_EQ(list_.TitleCaption(), gbk("标题(2条)"));
  EXPECT_EQ(beeper_.beeps, 1);
  EXPECT_EQ(File("lists.txt"), "a1\r\na2\r\n");

  // Five seconds is past any beep interval, so a missing beep can only mean there were no new
  // hits.
  time_.Advance(5s);
  EXPECT_TRUE(Refresh(hits).empty());
  EXPECT_EQ(list_.RowCount(), 2u);
  EXPECT_EQ(beeper_.beeps, 1);
  EXPECT_EQ(File("lists.txt"), "a1\r\na2\r\n");
  EXPECT_FALSE(tree_.treeEventsMuted);
}

// a1 comes in both batches but is written once; a3, the only new hit of the second batch, goes in
// front of a1 and a2.
TEST_F(ResultRefreshTest, NewestLinesHeadBothFilesAndSeenListsSurviveAReopen) {
  Refresh({{"T1", "a1", "t1"}, {"T2", "a2", "t2"}});
  Refresh({{"T3", "a3", "t3"}, {"T1", "a1", "t1"}});
  EXPECT_EQ(File("lists.txt"), "a3\r\na1\r\na2\r\n");
  EXPECT_EQ(File("lists.html"),
            "<a href=\"a3\" target=\"_blank\">t3|T3</a><br>\r\n"
            "<a href=\"a1\" target=\"_blank\">t1|T1</a><br>\r\n"
            "<a href=\"a2\" target=\"_blank\">t2|T2</a><br>\r\n");
  EXPECT_EQ(list_.Row(0).title, "T3");

  // A new store on the same file (the next run) still knows every hit.
  store_.Close();
  SettingsStore reopened;
  ASSERT_TRUE(reopened.OpenStore(dir_.path() + ConfigName(), 0));
  SeenListBook later(dir_.path());
  latest_ = {{"T2", "a2", "t2"}, {"T3", "a3", "t3"}};
  // A fresh book on the same directory reads the saved lists back, so a2 and a3 are both known.
  EXPECT_TRUE(Take(later, 1, 1, latest_).fresh.hits.empty());
  reopened.SelectSection(gbk("更新列表"));
  // The seen list puts each new hit in front in turn, so it reads a3, a2, a1. The list file
  // instead keeps each batch in order and reads a3, a1, a2.
  EXPECT_EQ(reopened.ReadBytes(SeenListKey(configs_.Get(1), "k") + gbk("#网址")), "a3\r\na2\r\na1");
}

// The first beep is at 0 ms. The refresh at 900 ms stays quiet even for another keyword, and the
// one at 1100 ms beeps again.
TEST_F(ResultRefreshTest, BeepsAtMostOnceASecondAndNotWhenSilenced) {
  Refresh({{"T1", "a1", ""}});
  time_.Advance(900ms);
  Refresh({{"T2", "a2", ""}}, 3);
  EXPECT_EQ(beeper_.beeps, 1);
  time_.Advance(200ms);
  Refresh({{"T3", "a3", ""}});
  EXPECT_EQ(beeper_.beeps, 2);
  // Silencing holds however much time has passed: five seconds later a new hit still makes no
  // beep.
  refresher_.SetBeepSilenced(true);
  time_.Advance(5s);
  Refresh({{"T4", "a4", ""}});
  EXPECT_EQ(beeper_.beeps, 2);
}

TEST_F(ResultRefreshTest, KeywordsWithTheSameKeyShareTheirSeenList) {
  MonitorConfig twin = configs_.Get(1);
  twin.refreshSeconds = 99;  // not part of the key
  configs_.Append(twin);
  Refresh({{"T1", "a1", ""}});
  latest_ = {{"T1", "a1", ""}};
  // Configuration 2's keyword 1 maps to the same key as configuration 1's, so Take finds T1
  // already known.
  EXPECT_TRUE(Take(book_, 2, 1, latest_).fresh.hits.empty());
}

}  // namespace
}  // namespace plexaro
