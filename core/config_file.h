// The configurations in the configuration file, section "监测列表": the beep check box,
// "数量" and eight keys "(n)..." per configuration. GUI thread only.
//
// Every read and write names the section (StoreSection), so a handler that selects
// another section in the middle of a save cannot send the keys elsewhere.
#pragma once

#include "core/config_tree.h"
#include "core/search_request.h"
#include "settings/settings_store.h"

namespace plexaro {

// The configuration file's name in the run directory.
Text ConfigFileName();  // "Zavrin·Plexaro.ini"

// Reads every configuration into `configs` (emptied first) and rebuilds the tree under
// a fresh root. `beepSilenced` is the check box "选择框禁止提示音": its current state is
// the default and it receives the stored one. Missing keys read as false, 0 or empty;
// result counts and refresh seconds take the editor's ranges; a "数量" that is no whole
// number, or beyond the configurations present, counts those present.
//
// A file that is not the program's (see IsStoreText) is never written to: it is kept
// under the name "<file>.damaged" (".2", ".3" ... when taken) and loading starts from a
// fresh, empty file; when it cannot be moved, nothing is written to it this run. Returns
// the message that tells the user so, empty when the file was understood.
Text LoadMonitorConfigs(SettingsStore& store, MonitorConfigList& configs, TreeModel& tree,
                        bool& beepSilenced);

// Writes the configurations that are not deleted, renumbered densely in list order,
// then "数量", as one change of the file. Keys of an earlier, longer save stay in the
// file. False when the file does not hold them (read-only, full disk, held by another
// program): tell the user ConfigsNotSavedMessage.
bool SaveMonitorConfigs(SettingsStore& store, const MonitorConfigList& configs, bool beepSilenced);

// What the user is told when SaveMonitorConfigs failed.
Text ConfigsNotSavedMessage(const SettingsStore& store);

// The check box "新结果时弹出通知" (key "选择框新结果时弹出通知"); on when missing.
bool ReadNotifyOnNewHits(SettingsStore& store);
bool WriteNotifyOnNewHits(SettingsStore& store, bool notify);  // false when not saved

// The search engine's hosts: section "搜索主机", keys "网页", "新闻" and "微信";
// missing or empty keys keep the built-in hosts. Also the rest after a verification page
// ("拦截等待秒", 0 to 1800) and the least spacing of requests to one host ("请求间隔毫秒",
// 0 to 60000); larger values are cut, unreadable ones keep the defaults.
SearchHosts ReadSearchHosts(SettingsStore& store);

// Holds the process on its first allowed processor, as the monitoring core expects.
void PinToFirstProcessor();

}  // namespace plexaro
