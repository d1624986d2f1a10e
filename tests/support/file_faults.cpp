#include "support/file_faults.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "web/files.h"

namespace plexaro {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  getrlimit(RLIMIT_FSIZE, &saved_);
  previous_ = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved_;
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &saved_);
  signal(SIGXFSZ, previous_);
}

ReadOnlyFile::ReadOnlyFile(const Text& gbkPath) : path_(gbkPath) {
  ::chmod(FsPath(path_).c_str(), 0444);
  if (::geteuid() == 0) immutable_ = SetImmutable(true);
}

ReadOnlyFile::~ReadOnlyFile() {
  if (immutable_) SetImmutable(false);
  ::chmod(FsPath(path_).c_str(), 0644);
}

bool ReadOnlyFile::Works() const {
  int fd = ::open(FsPath(path_).c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  return fd < 0;
}

bool ReadOnlyFile::SetImmutable(bool on) const {
  int fd = ::open(FsPath(path_).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

}  // namespace plexaro
