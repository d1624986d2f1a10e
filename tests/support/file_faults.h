// File-system faults for tests: a disk that refuses to grow files, and a read-only file.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include "web/text.h"

namespace plexaro {

// While it lives, no file of this process may grow beyond `bytes` (writes fail with
// EFBIG, as they fail with ENOSPC on a full disk).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_;
};

// While it lives, the file cannot be opened for writing: no write permission, and for
// root, whom permissions do not stop, the immutable attribute. Works() is false when the
// system offers neither (the test should then skip).
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const Text& gbkPath);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool Works() const;

 private:
  bool SetImmutable(bool on) const;

  Text path_;
  bool immutable_ = false;
};

}  // namespace plexaro
