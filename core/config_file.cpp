/*
 * Maps the monitor configurations to keys of one settings section and back. Each configuration n
 * is eight keys, "(n)" plus a suffix, kept next to a count key and the beep check box. Loading
 * first sets aside a file the store cannot read as its own, then works out the count, reads each
 * configuration through the editor's ranges and rebuilds the tree. Saving writes the live
 * configurations, renumbered from 1, inside BeginChanges/EndChanges. The file also reads the
 * notification flag, the search hosts and their courtesy limits, and can pin the process to one
 * processor.
 */
#include "core/config_file.h"

#include <cstdlib>

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "core/config_editor.h"
#include "settings/store_section.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

const Text& Section() {
  return gbk("监测列表");
}
const Text& SilenceKey() {
  return gbk("选择框禁止提示音");
}
const Text& CountKey() {
  return gbk("数量");
}

constexpr const char* kSuffixes[] = {")启用",         ")数据源",   ")限定网站", ")关键词",
                                     ")关键词在标题", ")完全出现", ")返回数",   ")刷新秒"};

const Text& NotifyKey() {
  return gbk("选择框新结果时弹出通知");
}

Text Key(size_t n, const char* suffix) {
  // Example: n 3 and suffix ")启用" give "(3)启用", with the suffix converted to GBK.
  return "(" + std::to_string(n) + gbk(suffix);
}

// Missing keys take the defaults given here. The source is taken as read, while count and seconds
// go through the editor's ranges.
MonitorConfig ReadConfig(StoreSection& section, size_t n) {
  MonitorConfig config;
  config.enabled = section.ReadBool(Key(n, ")启用"), false);
  config.dataSource = TruncateToInt(section.ReadNumber(Key(n, ")数据源"), 0), 0);
  config.siteLimit = section.ReadText(Key(n, ")限定网站"), "");
  config.keywords = KeywordsFromText(section.ReadText(Key(n, ")关键词"), ""));
  config.keywordInTitle = section.ReadBool(Key(n, ")关键词在标题"), false);
  config.completeMatch = section.ReadBool(Key(n, ")完全出现"), false);
  int count = TruncateToInt(section.ReadNumber(Key(n, ")返回数"), 0), 0);
  config.resultCount = EditorResultCount(count);
  int seconds = TruncateToInt(section.ReadNumber(Key(n, ")刷新秒"), 0), 0);
  config.refreshSeconds = EditorRefreshSeconds(seconds);
  return config;
}

bool WriteConfig(StoreSection& section, size_t n, const MonitorConfig& config) {
  // Every write is attempted even after one fails; &= only records the failure.
  bool written = section.WriteBool(Key(n, ")启用"), config.enabled);
  written &= section.WriteNumber(Key(n, ")数据源"), config.dataSource);
  written &= section.WriteText(Key(n, ")限定网站"), config.siteLimit);
  written &= section.WriteText(Key(n, ")关键词"), KeywordsToText(config.keywords));
  written &= section.WriteBool(Key(n, ")关键词在标题"), config.keywordInTitle);
  written &= section.WriteBool(Key(n, ")完全出现"), config.completeMatch);
  written &= section.WriteNumber(Key(n, ")返回数"), config.resultCount);
  written &= section.WriteNumber(Key(n, ")刷新秒"), config.refreshSeconds);
  return written;
}

// n of a key "(n)" + one of the eight suffixes; 0 for any other key.
size_t ConfigNumberOf(std::string_view key) {
  size_t close = key.find(')');
  // close < 2 refuses "()" with no digits between the brackets.
  if (key.size() < 3 || key[0] != '(' || close == std::string_view::npos || close < 2) return 0;
  size_t n = 0;
  // The digits must fill the whole span up to ')'. "(12)启用" gives 12, while "(1a)启用", "(x)启用" or
  // an unknown suffix give 0.
  auto [end, error] = std::from_chars(key.data() + 1, key.data() + close, n);
  if (error != std::errc() || end != key.data() + close) return 0;
  // The suffix starts at ')' itself, the same form as the entries of kSuffixes.
  std::string_view suffix = key.substr(close);
  for (const char* known : kSuffixes) {
    if (suffix == gbk(known)) return n;
  }
  return 0;
}

// The highest n of the configuration keys in the section.
size_t ConfigsPresent(SettingsStore& store) {
  std::vector<Text> keys;
  store.ListKeys(keys, "(", {}, Section(), "[" + Section() + "]");
  size_t present = 0;
  // Gaps do not lower the result: keys only for 1 and 5 give 5, and configurations 2 to 4 are then
  // read with defaults.
  for (const Text& key : keys) present = std::max(present, ConfigNumberOf(key));
  return present;
}

// A count the program writes is plain digits; anything else counts what is there.
size_t ConfigCount(SettingsStore& store, StoreSection& section) {
  size_t present = ConfigsPresent(store);
  Text stored = section.ReadText(CountKey(), "0");
  // A count with any non-digit, such as "-1" or "3 ", is ignored in favour of the number present.
  if (stored.empty() || stored.find_first_not_of("0123456789") != Text::npos) return present;
  size_t count = present;  // left so when the digits are too many to hold
  std::from_chars(stored.data(), stored.data() + stored.size(), count);
  // The stored count can lower the number read but never raise it: 2 with keys up to 5 reads 2,
  // while 9 reads 5.
  return std::min(count, present);
}

Text Quoted(std::string_view path) {
  return gbk("“") + Text(path) + gbk("”");
}

// A file that is not the program's is kept aside, never written to.
Text KeepDamagedFileAside(SettingsStore& store) {
  // A store whose bytes are its own text gives no notice.
  if (IsStoreText(store.StoreBytes())) return Text();
  Text path = store.GetLoadedFile();
  // An empty name back means the file could not be moved aside.
  Text kept = store.SetAside(".damaged");
  if (!kept.empty()) {
    return gbk("配置文件") + Quoted(path) + gbk("不是本程序能读懂的内容，已原样保留为") +
           Quoted(kept) + gbk("，现在从空白的配置文件开始。");
  }
  store.Close();  // no file: every later write fails and is reported
  return gbk("配置文件") + Quoted(path) +
         gbk("不是本程序能读懂的内容，也无法改名保留；本次运行不会改写它，所做的修改不会被保存。");
}

}  // namespace

Text ConfigFileName() {
  return gbk("Zavrin·Plexaro") + ".ini";
}

Text LoadMonitorConfigs(SettingsStore& store, MonitorConfigList& configs, TreeModel& tree,
                        bool& beepSilenced) {
  // The damaged-file check runs before the section is opened, so the reads below see the store as
  // it stands after that check.
  Text notice = KeepDamagedFileAside(store);
  StoreSection section(store, Section());
  // The box's current state is the default when the key is missing.
  beepSilenced = section.ReadBool(SilenceKey(), beepSilenced);
  size_t count = ConfigCount(store, section);
  // The list and the tree are emptied before refilling, so loading again does not duplicate
  // entries.
  configs.Clear();
  int root = ResetConfigTree(tree);
  for (size_t n = 1; n <= count; ++n) {
    PutConfigInTree(tree, configs, ReadConfig(section, n), root, false, true);
  }
  // The root is expanded so that its configurations show.
  tree.MutableItem(root).expanded = true;
  return notice;
}

bool SaveMonitorConfigs(SettingsStore& store, const MonitorConfigList& configs, bool beepSilenced) {
  StoreSection section(store, Section());
  // All writes happen between BeginChanges and EndChanges. Success needs both the commit and every
  // single write.
  store.BeginChanges();
  bool written = section.WriteBool(SilenceKey(), beepSilenced);
  size_t count = 0;
  for (size_t i = 1; i <= configs.Count(); ++i) {
    // Deleted entries are skipped, so the keys are renumbered densely: live entries 1 and 3 are
    // written as (1) and (2).
    MonitorConfig config = configs.Get(i);
    if (!config.deleted) written &= WriteConfig(section, ++count, config);
  }
  // Only the live count is stored. Leftover keys from a longer earlier save lie beyond it, and
  // ConfigCount's min keeps them out on load.
  written &= section.WriteNumber(CountKey(), double(count));
  return store.EndChanges() && written;
}

Text ConfigsNotSavedMessage(const SettingsStore& store) {
  return gbk("监测配置未能保存到") + Quoted(store.GetPath()) +
         gbk("（文件只读、磁盘已满，或正被另一个程序使用）；所做的修改只在本次运行中有效。");
}

namespace {

constexpr int kLongestRestSeconds = 30 * 60;
constexpr int kLongestSpacingMs = 60 * 1000;

// A whole number from 0 to `most` (larger values are cut to it); a missing, empty or
// unreadable value keeps `value`.
void ReadCourtesyKey(StoreSection& section, std::string_view key, int most, int& value) {
  Text text = section.ReadText(key, "");
  char* end = nullptr;
  long number = std::strtol(text.c_str(), &end, 10);
  // "abc", "12s" and "-5" leave value as it was; "4000" against a cap of 1800 becomes 1800.
  if (text.empty() || *end != '\0' || number < 0) return;
  value = int(std::min<long>(number, most));
}

}  // namespace

bool ReadNotifyOnNewHits(SettingsStore& store) {
  return StoreSection(store, Section()).ReadBool(NotifyKey(), true);
}

bool WriteNotifyOnNewHits(SettingsStore& store, bool notify) {
  return StoreSection(store, Section()).WriteBool(NotifyKey(), notify);
}

SearchHosts ReadSearchHosts(SettingsStore& store) {
  SearchHosts hosts;
  StoreSection section(store, gbk("搜索主机"));
  // Each pair ties a key to the field it fills, and an empty value keeps the built-in host.
  for (auto [key, host] : {std::pair{"网页", &hosts.web}, std::pair{"新闻", &hosts.news},
                           std::pair{"微信", &hosts.weChat}}) {
    Text value = section.ReadText(gbk(key), "");
    if (!value.empty()) *host = value;
  }
  ReadCourtesyKey(section, gbk("拦截等待秒"), kLongestRestSeconds, hosts.blockedRestSeconds);
  ReadCourtesyKey(section, gbk("请求间隔毫秒"), kLongestSpacingMs, hosts.requestSpacingMs);
  return hosts;
}

void PinToFirstProcessor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // If the allowed set cannot be read, the affinity is left as it is.
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  // The lowest-numbered allowed CPU is taken, and the loop ends after one sched_setaffinity call.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t first;
    CPU_ZERO(&first);
    CPU_SET(cpu, &first);
    sched_setaffinity(0, sizeof first, &first);
    return;
  }
}

}  // namespace plexaro
