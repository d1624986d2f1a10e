/*
 * Derives one Unix socket path per data directory and probes it. InstanceSocketPath hashes a
 * normalized form of the directory into a fixed-width hex name under the runtime directory or
 * /tmp. InstanceRunning tries to connect to that path and closes the connection at once.
 */
#include "core/instance_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "web/files.h"

namespace plexaro {
namespace {

// FNV-1a: stable across builds and runs, unlike std::hash.
uint64_t Fnv1a(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::string InstanceSocketPath(const Text& dataDirectory) {
  std::error_code error;
  std::filesystem::path path = FsPath(dataDirectory);
  // weakly_canonical resolves the part of the path that exists. On error the plain path is still
  // normalized, so the hash key is always defined.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  std::string key = (error ? path : canonical).lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  char name[64];
  // Sixteen zero-padded hex digits always fit in the buffer.
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(Fnv1a(key)));
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute XDG_RUNTIME_DIR is used. The /tmp fallback includes the uid so different
  // users do not collide.
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/plexaro-" + name + ".socket";
  return "/tmp/plexaro-" + std::to_string(::getuid()) + "-" + name + ".socket";
}

bool InstanceRunning(const Text& dataDirectory) {
  std::string path = InstanceSocketPath(dataDirectory);
  sockaddr_un address{};
  // A path too long for sun_path, counting its terminator, is reported as not running instead of
  // being truncated.
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Any failure to connect, whether there is no file or nobody is listening, gives false.
  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace plexaro
