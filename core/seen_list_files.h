// The two side files that keep a keyword's seen lists across runs,
// <run directory>/inibin/更新列表-<K>#网址.ibn and …#标题.ibn, replaced as a pair so that
// a crash at any moment leaves both old or both new.
#pragma once

#include "core/seen_lists.h"

namespace plexaro {

struct SeenListPaths {
  Text addresses;
  Text titles;
};

// The side files of seen-list key `key` below `runDirectory` (with a trailing separator),
// where the settings store of the configuration file in that directory keeps them.
SeenListPaths SeenListFilesOf(const Text& runDirectory, const Text& key);

// Both lists; a missing or unreadable file reads as an empty list.
SeenLists ReadSeenLists(const SeenListPaths& paths);

// Replaces both files durably: the addresses and then the titles are written in full to
// temporary files, and renaming the addresses' file into place commits the pair. False
// (both files as they were, or the pair committed and only the titles' rename pending
// for the next recovery) when it cannot.
bool WriteSeenLists(const SeenListPaths& paths, const SeenLists& lists);

// Completes or undoes a pair replacement that a crash cut short and removes temporary
// files left in the side-file directory by processes that have ended. Run before any
// worker starts writing.
void RecoverSeenListFiles(const Text& runDirectory);

}  // namespace plexaro
