// A plain listening socket where a window monitoring `directory` would listen: what
// plexaro-cli must see as a running window.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/instance_socket.h"

namespace plexaro {

class InstanceListener {
 public:
  explicit InstanceListener(const Text& directory) : path_(InstanceSocketPath(directory)) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    ::unlink(path_.c_str());
    listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 4) == 0;
  }
  ~InstanceListener() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

  bool listening() const { return listening_; }
  // Stops listening as a crashed window does: the socket's file stays behind.
  void Crash() {
    ::close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool listening_ = false;
};

}  // namespace plexaro
