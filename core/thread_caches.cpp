#include "core/thread_caches.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace plexaro {
namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kCacheOff = "glibc.malloc.tcache_count=0";
// Set for the restarted process: "keep" (the user's choice: no restart), "unset" (there
// were no tunables before) or "was:" and the tunables the user had.
constexpr const char* kMarker = "PLEXARO_THREAD_CACHES";
constexpr const char* kWas = "was:";

void GiveBackTunables(const std::string& marker) {
  if (marker.starts_with(kWas)) {
    setenv(kTunables, marker.c_str() + std::strlen(kWas), 1);
  } else {
    unsetenv(kTunables);
  }
  unsetenv(kMarker);
}

}  // namespace

void RestartWithoutThreadCaches(char** argv) {
  if (const char* marker = std::getenv(kMarker)) {
    if (std::strcmp(marker, "keep") != 0) GiveBackTunables(marker);
    return;
  }
  const char* tunables = std::getenv(kTunables);
  if (tunables && std::strstr(tunables, "tcache_count")) return;
  std::string marker = tunables ? kWas + std::string(tunables) : "unset";
  std::string restarted = tunables ? std::string(tunables) + ":" + kCacheOff : kCacheOff;
  setenv(kMarker, marker.c_str(), 1);
  setenv(kTunables, restarted.c_str(), 1);
  execv("/proc/self/exe", argv);
  GiveBackTunables(marker);  // the restart failed: this process goes on as it is
}

}  // namespace plexaro
