// The seen lists of one monitoring run, by key: decides which hits are new and saves
// the lists before anyone is told about them.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "core/seen_lists.h"

namespace plexaro {

// Any thread. Calls for one key run one at a time (two keywords of different
// configurations may share a key); calls for different keys run side by side. A key's
// lists are read from its side files once, at its first use in the run.
class SeenListBook {
 public:
  explicit SeenListBook(Text runDirectory) : runDirectory_(std::move(runDirectory)) {}

  struct Update {
    NewHits fresh;
    Text problem;  // not empty when the lists could not be saved; says which file
  };
  // Takes the hits of `latest` that key `key` has not seen and saves the lists durably
  // when any was new. When saving fails the run still remembers them, so they are not
  // shown again in this run, and the problem says so.
  Update Take(const Text& key, const std::vector<HitRecord>& latest);

 private:
  struct Entry {
    std::mutex mutex;
    bool loaded = false;
    SeenLists lists;
  };
  Entry& EntryOf(const Text& key);

  const Text runDirectory_;
  std::mutex entriesMutex_;
  std::map<Text, std::unique_ptr<Entry>> entries_;
};

}  // namespace plexaro
