#include "settings/backing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "web/files.h"

namespace plexaro {
namespace {

namespace fs = std::filesystem;

// An open-file-description lock: unlike a classic POSIX record lock it is not dropped
// when this process closes some other descriptor of the same file (a plain read of the
// configuration file elsewhere), and it also excludes a second store in this process.
bool LockForWriting(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool SyncDirectory(const fs::path& directory) {
  int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string TemporaryPrefix(const fs::path& file) {
  return file.filename().string() + ".tmp-";
}

fs::path TemporaryPath(const fs::path& file) {
  fs::path temporary = file;
  return temporary.replace_filename(TemporaryPrefix(file) + std::to_string(::getpid()));
}

// Only the lock holder writes temporary files of its file, so every one found by a new
// holder was left by a process that died before renaming it.
void RemoveStaleTemporaries(const fs::path& file) {
  std::error_code error;
  fs::path directory = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const std::string prefix = TemporaryPrefix(file);
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && entry.is_regular_file(error)) fs::remove(entry.path(), error);
  }
}

// The file a path names, following a symbolic link so that replacing the file keeps the
// link.
fs::path FileNamedBy(std::string_view gbkPath) {
  fs::path path = FsPath(gbkPath);
  std::error_code error;
  if (!fs::is_symlink(path, error)) return path;
  fs::path target = fs::weakly_canonical(path, error);
  return error ? path : target;
}

class DiskFile final : public BackingFile {
 public:
  DiskFile(int fd, fs::path path, const struct stat& info)
      : fd_(fd),
        path_(std::move(path)),
        temporary_(TemporaryPath(path_)),
        info_(info),
        otherOwner_(info.st_uid != ::geteuid() || info.st_gid != ::getegid()),
        size_(uint64_t(info.st_size)) {}
  ~DiskFile() override {
    Flush();
    ::close(fd_);
  }
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  bool ReplaceContent(std::string_view content) override {
    int fd = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Locked before the rename, so the name never names an unlocked file.
    bool ok = LockForWriting(fd) && KeepOwnerAndMode(fd) && WriteAll(fd, content) &&
              ::rename(temporary_.c_str(), path_.c_str()) == 0;
    if (!ok) {
      ::unlink(temporary_.c_str());
      ::close(fd);
      return false;
    }
    ::close(fd_);
    fd_ = fd;
    size_ = content.size();
    unflushed_ = true;
    return true;
  }

  bool ReadAll(ByteSet& out) override {
    ByteSet bytes(size_t(size_), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, off_t(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;  // cut short by someone else; keep what is there
      done += size_t(n);
    }
    bytes.resize(done);
    out = std::move(bytes);
    return true;
  }

  bool Flush() override {
    if (!unflushed_) return true;
    unflushed_ = !(::fdatasync(fd_) == 0 && SyncDirectory(path_.parent_path()));
    return !unflushed_;
  }

  bool IsFile(std::string_view gbkPath) const override { return IsSameFile(gbkPath, fd_); }
  uint64_t Size() const override { return size_; }

 private:
  // The replacement keeps the permissions and, where the system lets us, the owner of
  // the file it replaces.
  bool KeepOwnerAndMode(int fd) const {
    if (otherOwner_) {
      [[maybe_unused]] int ignored = ::fchown(fd, info_.st_uid, info_.st_gid);
    }
    return ::fchmod(fd, info_.st_mode & 07777) == 0;
  }

  int fd_;
  const fs::path path_;
  const fs::path temporary_;
  const struct stat info_;
  const bool otherOwner_;
  uint64_t size_;
  bool unflushed_ = false;
};

class MemoryFile final : public BackingFile {
 public:
  explicit MemoryFile(std::string_view content) : bytes_(content) {}

  bool ReplaceContent(std::string_view content) override {
    bytes_.assign(content);
    return true;
  }
  bool ReadAll(ByteSet& out) override {
    out = bytes_;
    return true;
  }
  bool Flush() override { return true; }
  bool IsFile(std::string_view) const override { return false; }
  uint64_t Size() const override { return bytes_.size(); }

 private:
  std::string bytes_;
};

}  // namespace

std::unique_ptr<BackingFile> OpenDiskFile(std::string_view gbkPath, OpenFailure* why) {
  OpenFailure failure = OpenFailure::kHeldByAnother;
  const fs::path path = FileNamedBy(gbkPath);
  const Text textPath = TextPath(path);
  // A holder replacing the file between our open and our lock leaves us a locked-out
  // old inode or a lock on a file no longer named; either way look at the name again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    int fd = OpenForUpdate(textPath);
    if (fd < 0) {
      failure = OpenFailure::kCannotWrite;
      break;
    }
    struct stat info {};
    if (!LockForWriting(fd)) {
      ::close(fd);
      break;
    }
    if (IsSameFile(textPath, fd) && ::fstat(fd, &info) == 0) {
      RemoveStaleTemporaries(path);
      if (why) *why = OpenFailure::kNone;
      return std::make_unique<DiskFile>(fd, path, info);
    }
    ::close(fd);
  }
  if (why) *why = failure;
  return nullptr;
}

std::unique_ptr<BackingFile> OpenMemoryFile(std::string_view content) {
  return std::make_unique<MemoryFile>(content);
}

}  // namespace plexaro
