/*
 * Keeps a key's two seen-list files in the run directory's inibin folder and replaces them as a
 * pair through temporaries named after the target plus ".tmp-" and the writer's pid.
 * WriteSeenLists writes both temporaries, renames the addresses' file first as the commit, then
 * the titles' file, and syncs the directory. RecoverSeenListFiles finds temporaries of ended
 * processes and either finishes a committed titles rename or deletes them.
 */
#include "core/seen_list_files.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

Text SideDirectory(const Text& runDirectory) {
  return runDirectory + "inibin" + kPathSeparator;
}

// For example, "a.ibn" written by pid 4321 gets the temporary "a.ibn.tmp-4321".
Text TemporaryOf(const Text& path, long pid) {
  return path + Text(kTemporaryMark) + std::to_string(pid);
}

ByteSet ReadOrEmpty(const Text& path) {
  ByteSet bytes;
  ReadWholeFile(path, bytes);
  return bytes;
}

// A pid counts as gone only when signal 0 fails with ESRCH; the own pid never does, and a
// permission error counts as alive, so that process's temporaries are kept.
bool ProcessIsGone(long pid) {
  return pid != long(::getpid()) && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// The titles' temporary file is complete by the time the addresses' one is renamed, so
// a titles' temporary without its addresses' partner belongs to a committed pair.
void Recover(const Text& temporary, const Text& target, long pid) {
  static const Text kTitlesSuffix = gbk("#标题.ibn");
  static const Text kAddressesSuffix = gbk("#网址.ibn");
  if (target.ends_with(kTitlesSuffix)) {
    Text addresses = target.substr(0, target.size() - kTitlesSuffix.size()) + kAddressesSuffix;
    if (!FileExists(TemporaryOf(addresses, pid)) && RenameFile(temporary, target)) return;
  }
  // An addresses temporary always ends here, because without its rename the pair was never
  // committed and the old files stand.
  RemoveFile(temporary);
}

}  // namespace

SeenListPaths SeenListFilesOf(const Text& runDirectory, const Text& key) {
  Text base = SideDirectory(runDirectory) + gbk("更新列表") + "-" + key;
  return {base + gbk("#网址") + ".ibn", base + gbk("#标题") + ".ibn"};
}

SeenLists ReadSeenLists(const SeenListPaths& paths) {
  return SeenLists::FromStored(ReadOrEmpty(paths.addresses), ReadOrEmpty(paths.titles));
}

bool WriteSeenLists(const SeenListPaths& paths, const SeenLists& lists) {
  long pid = long(::getpid());
  Text addresses = TemporaryOf(paths.addresses, pid);
  Text titles = TemporaryOf(paths.titles, pid);
  bool written = MakeDirectories(paths.addresses) &&
                 WriteFileDurably(addresses, lists.StoredAddresses()) &&
                 WriteFileDurably(titles, lists.StoredTitles());
  // Renaming the addresses' temporary is the commit point; if a write or that rename fails, both
  // temporaries are removed and the old pair stays in place.
  if (!written || !RenameFile(addresses, paths.addresses)) {
    RemoveFile(addresses);
    RemoveFile(titles);
    return false;
  }
  // A failed titles rename leaves its temporary behind; recovery finds it without an addresses
  // partner and renames it.
  bool done = RenameFile(titles, paths.titles);
  Text directory = paths.addresses.substr(0, paths.addresses.rfind(kPathSeparator));
  return SyncDirectory(directory) && done;
}

void RecoverSeenListFiles(const Text& runDirectory) {
  std::error_code error;
  std::filesystem::directory_iterator entries(FsPath(SideDirectory(runDirectory)), error);
  if (error) return;
  std::vector<std::pair<Text, long>> leftovers;
  for (const auto& entry : entries) {
    Text name = TextPath(entry.path().filename());
    size_t mark = name.rfind(kTemporaryMark);
    // Only names like "x.ibn.tmp-77" qualify, which gives target "x.ibn" and pid 77.
    if (mark == Text::npos || !name.substr(0, mark).ends_with(".ibn")) continue;
    Text digits = name.substr(mark + kTemporaryMark.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != Text::npos) continue;
    long pid = std::strtol(digits.c_str(), nullptr, 10);
    if (ProcessIsGone(pid)) leftovers.emplace_back(name.substr(0, mark), pid);
  }
  // Titles first: their fate depends on whether the addresses' temporary is still there.
  std::stable_partition(leftovers.begin(), leftovers.end(), [](const auto& leftover) {
    return leftover.first.ends_with(gbk("#标题.ibn"));
  });
  Text directory = SideDirectory(runDirectory);
  for (const auto& [target, pid] : leftovers) {
    Recover(TemporaryOf(directory + target, pid), directory + target, pid);
  }
  // The sync makes the recovered renames and removals last through a crash.
  if (!leftovers.empty()) SyncDirectory(directory);
}

}  // namespace plexaro
