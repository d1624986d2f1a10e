/*
 * Exercises loading, saving and damage handling of the monitor configuration file through
 * SettingsStore, LoadMonitorConfigs, SaveMonitorConfigs and ReadSearchHosts. Each test writes GBK
 * bytes into a fresh temporary directory, opens a store on that file, loads into the fixture's
 * list and tree, and often saves and opens the file again to compare bytes or reloaded values. The
 * order is always open, then load, then save, because load fills the `silenced` flag that save
 * writes back.
 */
#include "core/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/file_faults.h"
#include "support/monitor_configs.h"
#include "support/temp_dir.h"
#include "web/event_pump.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

// Every test gets its own TempDir, so Path() names a file that does not exist until the test
// writes it. The file holds GBK, so WriteFile converts from UTF-8 and FileUtf8 converts back.
class ConfigFileTest : public ::testing::Test {
 protected:
  Text Path() const { return dir_.path() + ConfigFileName(); }
  void WriteFile(const std::string& utf8) { ASSERT_TRUE(WriteWholeFile(Path(), Utf8ToGbk(utf8))); }
  // Ignores whether the read succeeded, so a missing file compares as whatever the empty bytes
  // convert to.
  std::string FileUtf8() {
    ByteSet bytes;
    ReadWholeFile(Path(), bytes);
    return GbkToUtf8(bytes);
  }

  TempDir dir_;
  MonitorConfigList configs_;
  TreeModel tree_;
};

// "a|||b" loads as three keywords with an empty middle one, 数据源=3 maps to kWeChat, 返回数=-5 is
// replaced by 20, and the second configuration, which has only an empty keyword key, gets every
// other value as a default: disabled, kGeneralWeb and no keywords.
TEST_F(ConfigFileTest, LoadsConfigurationsAndMissingKeysAsDefaults) {
  WriteFile(
      "[监测列表]\r\n选择框禁止提示音=真\r\n数量=2\r\n(1)启用=真\r\n(1)数据源=3\r\n"
      "(1)限定网站=example.com\r\n(1)关键词=a|||b\r\n(1)关键词在标题=真\r\n(1)完全出现=假\r\n"
      "(1)返回数=-5\r\n(1)刷新秒=30\r\n(2)关键词=");
  SettingsStore store;
  ASSERT_TRUE(store.OpenStore(Path(), 0));
  bool silenced = false;
  LoadMonitorConfigs(store, configs_, tree_, silenced);
  EXPECT_TRUE(silenced);
  ASSERT_EQ(configs_.Count(), 2u);
  MonitorConfig first = configs_.Get(1);
  EXPECT_TRUE(first.enabled);
  EXPECT_EQ(first.dataSource, kWeChat);
  EXPECT_EQ(first.siteLimit, "example.com");
  EXPECT_EQ(first.keywords, (std::vector<Text>{"a", "", "b"}));
  EXPECT_TRUE(first.keywordInTitle);
  EXPECT_EQ(first.resultCount, 20);  // the editor's rule
  EXPECT_EQ(first.refreshSeconds, 30);
  MonitorConfig second = configs_.Get(2);
  EXPECT_FALSE(second.enabled);
  EXPECT_EQ(second.dataSource, kGeneralWeb);
  EXPECT_TRUE(second.keywords.empty());
  // Root, first configuration with keywords a and b (values 1 and 3), second one.
  ASSERT_EQ(tree_.Count(), 5);
  // Item(3) is keyword b; its value 3 is its position in {"a", "", "b"}, counting the empty
  // keyword the tree leaves out. Item(4) is the second configuration, unchecked because it is
  // disabled.
  EXPECT_EQ(tree_.Item(3).value, 3);
  EXPECT_EQ(tree_.Item(4).checkState, kUnchecked);
}

// The first save writes three configurations whose keyword lists end in an empty keyword, which
// the file shows as a trailing "|". After the second one is deleted, the second save numbers the
// rest densely as (1) and (2), so "three" moves to (2) while the stale (3) keys stay behind, past
// the count.
TEST_F(ConfigFileTest, SavesDenselyWithoutDeletedOnesAndKeepsOldKeys) {
  SettingsStore store;
  ASSERT_TRUE(store.OpenStore(Path(), 0));
  for (const char* keywords : {"one", "two", "three"}) {
    MonitorConfig config;
    config.keywords = {keywords, ""};
    config.enabled = true;
    config.resultCount = 20;
    configs_.Append(config);
  }
  SaveMonitorConfigs(store, configs_, false);
  configs_.MarkDeleted(2);
  // Passing true here is what the reread reports back as `silenced`.
  SaveMonitorConfigs(store, configs_, true);
  store.Close();

  SettingsStore reread;
  ASSERT_TRUE(reread.OpenStore(Path(), 0));
  MonitorConfigList loaded;
  bool silenced = false;
  LoadMonitorConfigs(reread, loaded, tree_, silenced);
  EXPECT_TRUE(silenced);
  ASSERT_EQ(loaded.Count(), 2u);
  EXPECT_EQ(loaded.Get(1).keywords, (std::vector<Text>{"one"}));
  EXPECT_EQ(loaded.Get(2).keywords, (std::vector<Text>{"three"}));
  // The third configuration's keys of the first save are still there, ignored.
  EXPECT_NE(FileUtf8().find("(3)关键词=three|"), std::string::npos);
  EXPECT_NE(FileUtf8().find("(1)启用=真\r\n"), std::string::npos);
  EXPECT_NE(FileUtf8().find("(1)返回数=20\r\n"), std::string::npos);
}

// A count of 1e300 must not make loading loop over that many entries; at most 10000 may load.
TEST_F(ConfigFileTest, ADamagedCountDoesNotHangLoading) {
  WriteFile("[监测列表]\r\n数量=1e300");
  SettingsStore store;
  ASSERT_TRUE(store.OpenStore(Path(), 0));
  bool silenced = false;
  LoadMonitorConfigs(store, configs_, tree_, silenced);
  EXPECT_LE(configs_.Count(), 10000u);
}

// An empty value (新闻=) falls back to the default just as a missing key (微信) does.
TEST_F(ConfigFileTest, SearchHostsCanBeOverridden) {
  WriteFile("[搜索主机]\r\n网页=127.0.0.1:8080\r\n新闻=");
  SettingsStore store;
  ASSERT_TRUE(store.OpenStore(Path(), 0));
  SearchHosts hosts = ReadSearchHosts(store);
  EXPECT_EQ(hosts.web, "127.0.0.1:8080");
  EXPECT_EQ(hosts.news, SearchHosts().news);
  EXPECT_EQ(hosts.weChat, SearchHosts().weChat);
}

// Missing keys give 60 and 0; 0 seconds is accepted as given; oversized values are capped at 1800
// and 60000; a negative rest time and a non-numeric spacing fall back to the defaults.
TEST_F(ConfigFileTest, CourtesyKeysOfTheSearchHostSection) {
  struct Case {
    const char* lines;
    int restSeconds;
    int spacingMs;
  } cases[] = {
      {"", 60, 0},
      {"拦截等待秒=5\r\n请求间隔毫秒=250", 5, 250},
      {"拦截等待秒=0\r\n请求间隔毫秒=", 0, 0},
      {"拦截等待秒=99999\r\n请求间隔毫秒=99999999", 1800, 60000},
      {"拦截等待秒=-3\r\n请求间隔毫秒=abc", 60, 0},
  };
  // Each case rewrites the file and opens a new store, so no value carries over from the case
  // before.
  for (const Case& c : cases) {
    WriteFile(std::string("[搜索主机]\r\n") + c.lines);
    SettingsStore store;
    ASSERT_TRUE(store.OpenStore(Path(), 0));
    SearchHosts hosts = ReadSearchHosts(store);
    EXPECT_EQ(hosts.blockedRestSeconds, c.restSeconds) << c.lines;
    EXPECT_EQ(hosts.requestSpacingMs, c.spacingMs) << c.lines;
  }
}

// --- Files the program cannot understand -------------------------------------------------

// Two configurations as the program writes them, under the given count.
std::string TwoConfigs(const std::string& count, const std::string& seconds = "30",
                       const std::string& results = "10") {
  // Only the first configuration's seconds and results vary; the count string goes in raw so that
  // damaged counts can be tried against two well-formed entries.
  return "[监测列表]\r\n数量=" + count + "\r\n(1)启用=真\r\n(1)关键词=a\r\n(1)返回数=" + results +
         "\r\n(1)刷新秒=" + seconds +
         "\r\n(2)启用=真\r\n(2)关键词=b\r\n(2)返回数=10\r\n(2)刷新秒=30";
}

// `keptAside` means the original bytes must be copied to Path() + ".damaged" and named in the
// load's notice; each of `savedLines` must appear as a whole line after saving.
struct BadFile {
  const char* name;
  std::string bytes;  // GBK
  size_t configs;     // loaded
  int seconds;        // of the first configuration, when one loads
  int results;
  std::vector<std::string> savedLines;  // UTF-8 lines the saved file holds
  bool keptAside = false;
};

// Unreadable content (binary bytes, another format, a GBK lead byte 0x81 with no second byte)
// loads nothing, is kept aside and is saved with 数量=0. A bad count is replaced by the number of
// entries present, except that count 1 loads only one. Refresh seconds 0, negative, NaN and -inf
// become 20, inf becomes 2147483647 and 2.9 truncates to 2; results 0, 101 and nan become 20.
TEST_F(ConfigFileTest, FilesItCannotUnderstandAreNeitherTrustedNorRewrittenBlindly) {
  // The explicit length of 19 keeps the embedded NUL bytes, which a C string would cut off.
  const std::string garbage("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xd8\x01", 19);
  const BadFile cases[] = {
      {"binary garbage", garbage, 0, 0, 0, {"数量=0"}, true},
      {"another program's text", Utf8ToGbk("{\"数量\": 2}\r\n"), 0, 0, 0, {"数量=0"}, true},
      {"half a character", "[s]\r\na=\x81\r\n", 0, 0, 0, {"数量=0"}, true},
      {"count NaN", Utf8ToGbk(TwoConfigs("NaN")), 2, 30, 10, {"数量=2"}},
      {"count -5", Utf8ToGbk(TwoConfigs("-5")), 2, 30, 10, {"数量=2"}},
      {"count 1e308", Utf8ToGbk(TwoConfigs("1e308")), 2, 30, 10, {"数量=2"}},
      {"count empty", Utf8ToGbk(TwoConfigs("")), 2, 30, 10, {"数量=2"}},
      {"count beyond the entries", Utf8ToGbk(TwoConfigs("5")), 2, 30, 10, {"数量=2"}},
      {"count beyond any number",
       Utf8ToGbk(TwoConfigs("99999999999999999999999")),
       2,
       30,
       10,
       {"数量=2"}},
      {"count below the entries", Utf8ToGbk(TwoConfigs("1")), 1, 30, 10, {"数量=1"}},
      {"seconds 0", Utf8ToGbk(TwoConfigs("2", "0")), 2, 20, 10, {"(1)刷新秒=20"}},
      {"seconds negative", Utf8ToGbk(TwoConfigs("2", "-3")), 2, 20, 10, {"(1)刷新秒=20"}},
      {"seconds NaN", Utf8ToGbk(TwoConfigs("2", "NaN")), 2, 20, 10, {"(1)刷新秒=20"}},
      {"seconds inf",
       Utf8ToGbk(TwoConfigs("2", "inf")),
       2,
       2147483647,
       10,
       {"(1)刷新秒=2147483647"}},
      {"seconds -inf", Utf8ToGbk(TwoConfigs("2", "-inf")), 2, 20, 10, {"(1)刷新秒=20"}},
      {"seconds 2.9", Utf8ToGbk(TwoConfigs("2", "2.9")), 2, 2, 10, {"(1)刷新秒=2"}},
      {"results 0", Utf8ToGbk(TwoConfigs("2", "30", "0")), 2, 30, 20, {"(1)返回数=20"}},
      {"results 101", Utf8ToGbk(TwoConfigs("2", "30", "101")), 2, 30, 20, {"(1)返回数=20"}},
      {"results NaN", Utf8ToGbk(TwoConfigs("2", "30", "nan")), 2, 30, 20, {"(1)返回数=20"}},
  };
  for (const BadFile& bad : cases) {
    SCOPED_TRACE(bad.name);
    // Removes the previous case's copy so that this case's copy gets the plain ".damaged" name and
    // not ".damaged.2".
    std::filesystem::remove(FsPath(Path() + ".damaged"));
    ASSERT_TRUE(WriteWholeFile(Path(), bad.bytes));
    SettingsStore store;
    ASSERT_TRUE(store.OpenStore(Path(), kFileOnDisk));
    bool silenced = false;
    Text notice = LoadMonitorConfigs(store, configs_, tree_, silenced);
    ASSERT_EQ(configs_.Count(), bad.configs);
    if (bad.configs > 0) {
      EXPECT_EQ(configs_.Get(1).refreshSeconds, bad.seconds);
      EXPECT_EQ(configs_.Get(1).resultCount, bad.results);
    }
    ByteSet kept;
    EXPECT_EQ(ReadWholeFile(Path() + ".damaged", kept), bad.keptAside);
    // A notice comes only with a kept-aside file; repaired values such as count -5 load silently.
    EXPECT_EQ(notice.empty(), !bad.keptAside);
    if (bad.keptAside) {
      EXPECT_EQ(kept, bad.bytes);
      EXPECT_NE(notice.find(Path() + ".damaged"), Text::npos) << GbkToUtf8(notice);
    }
    EXPECT_TRUE(SaveMonitorConfigs(store, configs_, silenced));
    // The appended "\r\n" lets the file's last line match `line + "\r\n"` as well.
    std::string saved = FileUtf8() + "\r\n";
    for (const std::string& line : bad.savedLines) {
      EXPECT_NE(saved.find(line + "\r\n"), std::string::npos) << line << " in " << saved;
    }
    // Holds for every case, including counts such as 1e308 and 99999999999999999999999.
    EXPECT_LT(saved.size(), 1000u);
  }
}

// A cleanly loading file keeps its comment line, key order, the unknown [其他] section and its lack
// of a final line break through a save. `silenced` starts true so that the test can see the load
// set it from 选择框禁止提示音=假.
TEST_F(ConfigFileTest, AFileItUnderstandsIsSavedBackByteForByte) {
  const std::string valid =
      "; notes a person left\r\n[搜索主机]\r\n网页=127.0.0.1:8080\r\n[监测列表]\r\n数量=1\r\n"
      "(1)刷新秒=30\r\n(1)返回数=10\r\n(1)完全出现=假\r\n(1)关键词在标题=真\r\n(1)关键词=天气|"
      "新闻\r\n"
      "(1)限定网站=\r\n(1)数据源=1\r\n(1)启用=真\r\n选择框禁止提示音=假\r\n[其他]\r\nx=1";
  WriteFile(valid);
  SettingsStore store;
  ASSERT_TRUE(store.OpenStore(Path(), kFileOnDisk));
  bool silenced = true;
  EXPECT_EQ(LoadMonitorConfigs(store, configs_, tree_, silenced), "");
  EXPECT_TRUE(SaveMonitorConfigs(store, configs_, silenced));
  store.Close();
  EXPECT_EQ(FileUtf8(), valid);
  EXPECT_FALSE(FileExists(Path() + ".damaged"));
}

// The directory persists across rounds, so each damaged file must get the first of ".damaged",
// ".damaged.2", ".damaged.3" that is still free. The suffix written into each file's bytes proves
// that the kept copy is this round's file.
TEST_F(ConfigFileTest, DamagedFilesAreKeptUnderNamesNoEarlierOneHas) {
  for (const char* expected : {".damaged", ".damaged.2", ".damaged.3"}) {
    ASSERT_TRUE(WriteWholeFile(Path(), std::string("\0garbage\xff", 9) + expected));
    SettingsStore store;
    ASSERT_TRUE(store.OpenStore(Path(), kFileOnDisk));
    bool silenced = false;
    EXPECT_NE(LoadMonitorConfigs(store, configs_, tree_, silenced), "");
    ByteSet kept;
    ASSERT_TRUE(ReadWholeFile(Path() + expected, kept));
    EXPECT_EQ(kept, std::string("\0garbage\xff", 9) + expected);
  }
}

// When the damaged file cannot be moved aside, the open fails, the load still returns a notice and
// loads nothing, and the save refuses, so the garbage bytes stay exactly as they were. The test is
// skipped where ReadOnlyFile reports that it has no effect.
TEST_F(ConfigFileTest, DamagedFileThatCannotBeMovedIsNeverWritten) {
  const std::string garbage("\0\x01\x02garbage", 10);
  ASSERT_TRUE(WriteWholeFile(Path(), garbage));
  ReadOnlyFile readOnly(Path());
  if (!readOnly.Works()) GTEST_SKIP() << "cannot make a file read-only here";
  SettingsStore store;
  EXPECT_FALSE(store.OpenStore(Path(), kFileOnDisk));
  bool silenced = false;
  EXPECT_NE(LoadMonitorConfigs(store, configs_, tree_, silenced), "");
  EXPECT_EQ(configs_.Count(), 0u);
  configs_.Append(Config(kNews, {"a"}));
  EXPECT_FALSE(SaveMonitorConfigs(store, configs_, silenced));
  ByteSet bytes;
  ASSERT_TRUE(ReadWholeFile(Path(), bytes));
  EXPECT_EQ(bytes, garbage);
}

// --- Saves that fail ----------------------------------------------------------------------

TEST_F(ConfigFileTest, SavesThatDoNotReachTheFileSaySo) {
  {
    // This store goes out of scope before `before` is read from the file.
    SettingsStore first;
    ASSERT_TRUE(first.OpenStore(Path(), kFileOnDisk));
    configs_.Append(Config(kGeneralWeb, {"a", "b"}));
    ASSERT_TRUE(SaveMonitorConfigs(first, configs_, false));
  }
  const std::string before = FileUtf8();
  // With a read-only file, OpenStore fails and RLIM_INFINITY leaves the size unlimited; for the
  // full disk, the limit is the current file size, which the save with one more configuration
  // exceeds. In both cases the file must stay byte for byte as before, and the message must name
  // its path.
  for (const char* fault : {"read-only file", "full disk"}) {
    SCOPED_TRACE(fault);
    bool readOnly = std::string(fault) == "read-only file";
    std::unique_ptr<ReadOnlyFile> locked;
    if (readOnly) {
      locked = std::make_unique<ReadOnlyFile>(Path());
      if (!locked->Works()) continue;
    }
    SettingsStore store;
    EXPECT_EQ(store.OpenStore(Path(), kFileOnDisk), !readOnly);
    bool silenced = false;
    EXPECT_EQ(LoadMonitorConfigs(store, configs_, tree_, silenced), "");
    // Even a store that failed to open on a read-only file reports success when there is nothing
    // to change.
    EXPECT_TRUE(SaveMonitorConfigs(store, configs_, silenced));  // nothing to change
    configs_.Append(Config(kNews, {"added"}));
    {
      FileSizeLimit full(readOnly ? RLIM_INFINITY : before.size());
      EXPECT_FALSE(SaveMonitorConfigs(store, configs_, silenced));
    }
    EXPECT_EQ(FileUtf8(), before);
    EXPECT_NE(ConfigsNotSavedMessage(store).find(Path()), Text::npos);
    if (!readOnly) {
      EXPECT_TRUE(SaveMonitorConfigs(store, configs_, silenced));  // room again
    }
  }
}

// The hook runs during the save's event pumping and switches the store to another section; every
// key must still land in 监测列表, and no 更新列表 section may appear in the file.
TEST_F(ConfigFileTest, SaveKeepsEveryKeyInItsSectionWhileAHandlerSelectsAnother) {
  SettingsStore store;
  ASSERT_TRUE(store.OpenStore(Path(), kFileOnDisk));
  for (const char* keyword : {"one", "two", "three"}) configs_.Append(Config(kNews, {keyword}));
  // A hand-over run from inside the save's event pumping selects the seen lists' section.
  SetThreadPumpHook([&store] { store.SelectSection(gbk("更新列表")); });
  EXPECT_TRUE(SaveMonitorConfigs(store, configs_, true));
  SetThreadPumpHook(nullptr);
  store.Close();
  EXPECT_EQ(FileUtf8().find("更新列表"), std::string::npos);
  SettingsStore reread;
  ASSERT_TRUE(reread.OpenStore(Path(), kFileOnDisk));
  MonitorConfigList loaded;
  bool silenced = false;
  LoadMonitorConfigs(reread, loaded, tree_, silenced);
  ASSERT_EQ(loaded.Count(), 3u);
  EXPECT_EQ(loaded.Get(3).keywords, (std::vector<Text>{"three"}));
  EXPECT_TRUE(silenced);
}

}  // namespace
}  // namespace plexaro
