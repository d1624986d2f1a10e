/*
 * Each key gets one entry, created on first request under the map lock. Take then holds only that
 * entry's lock, loads the key's lists from the side files once, takes the new hits and saves the
 * lists when any were new.
 */
#include "core/seen_list_book.h"

#include "core/seen_list_files.h"
#include "web/gbk.h"

namespace plexaro {

SeenListBook::Entry& SeenListBook::EntryOf(const Text& key) {
  std::lock_guard<std::mutex> lock(entriesMutex_);
  std::unique_ptr<Entry>& entry = entries_[key];
  if (!entry) entry = std::make_unique<Entry>();
  return *entry;
}

SeenListBook::Update SeenListBook::Take(const Text& key, const std::vector<HitRecord>& latest) {
  Entry& entry = EntryOf(key);
  std::lock_guard<std::mutex> lock(entry.mutex);
  SeenListPaths paths = SeenListFilesOf(runDirectory_, key);
  // The loaded flag keeps later calls working on the lists in memory, including hits that a failed
  // save did not store.
  if (!entry.loaded) {
    entry.lists = ReadSeenLists(paths);
    entry.loaded = true;
  }
  Update update{TakeNewHits(entry.lists, latest), {}};
  // Unchanged lists need no rewrite of their side files.
  if (!update.fresh.hits.empty() && !WriteSeenLists(paths, entry.lists)) {
    update.problem = gbk("无法保存已见列表（磁盘已满或目录不可写）：") + paths.addresses;
  }
  return update;
}

}  // namespace plexaro
