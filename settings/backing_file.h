// The file behind a settings store, kept equal to the store's text byte for byte.
//
// Two kinds: a file on disk, held open for the whole run under an exclusive advisory
// lock (other processes may read it; another store, in this or another process, cannot
// open it for writing), and a file kept in memory. Owned by one store, used on its
// thread only.
//
// A disk file changes only as a whole: the new content goes to "<name>.tmp-<pid>" beside
// it, which is then renamed over the file. A process killed at any moment therefore
// leaves the file as it was before or after the change, never a mixture, and a reader
// never sees half a change; a full disk or a read-only directory fails the change and
// leaves the file untouched. Editing in place at an offset cannot give that: a change
// that shrinks the file needs a write and a truncation, and a kill between them leaves
// old bytes behind the new end. The cost is writing the whole file and a rename per
// change, and ext4 starts writing a file renamed over another out at once: about a
// millisecond per change on a busy disk where an edit in place took some microseconds.
// Callers that make many changes at once group them into one
// (SettingsStore::BeginChanges), as saving the configurations does.
//
// The rename replaces the file's inode, so the lock must travel with it: the new file is
// locked before it is renamed into place and the old one is closed after, so the name
// always names a locked file; an opener that locks a file which has just been replaced
// sees that the name no longer names it and looks again. Changes are not forced to the
// disk one by one (a crash of the process loses nothing the kernel already has); closing
// the file forces the content and the directory entry to stable storage.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "web/text.h"

namespace plexaro {

class BackingFile {
 public:
  virtual ~BackingFile() = default;

  // Makes `content` the whole content, all at once; false, content unchanged, when the
  // system refuses (no space, no permission).
  virtual bool ReplaceContent(std::string_view content) = 0;
  // The whole content; false (`out` unchanged) when it cannot be read.
  virtual bool ReadAll(ByteSet& out) = 0;
  // Forces the content to stable storage (a no-op in memory); false on failure.
  virtual bool Flush() = 0;
  // True when `gbkPath` names this very file (never for a file in memory).
  virtual bool IsFile(std::string_view gbkPath) const = 0;
  virtual uint64_t Size() const = 0;
};

// Why a disk file could not be opened.
enum class OpenFailure {
  kNone,
  kHeldByAnother,  // another store holds it open for writing
  kCannotWrite,    // missing directory, no permission, read-only, not a regular file
};

// Opens the disk file for reading and writing, creating it when missing and never
// truncating it, takes its write lock and removes the temporary files a killed holder
// left beside it. A symbolic link is followed: changes replace the file it names. Null
// (and the reason in `why`, when given) when it cannot be opened or is locked.
std::unique_ptr<BackingFile> OpenDiskFile(std::string_view gbkPath, OpenFailure* why = nullptr);

// A new file in memory holding `content`.
std::unique_ptr<BackingFile> OpenMemoryFile(std::string_view content);

}  // namespace plexaro
