/*
 * Formats the notice that a search host demands verification, ending with the time of the next
 * attempt as local hh:mm:ss.
 */
#include "core/blocked_host_note.h"

#include <cstdio>
#include <ctime>

#include "web/gbk.h"

namespace plexaro {

Text BlockedHostLine(const Text& host, std::chrono::system_clock::time_point nextTry) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(nextTry);
  std::tm local{};
  localtime_r(&seconds, &local);
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return gbk("搜索主机 ") + host + gbk(" 要求验证，下次尝试：") + clock;
}

}  // namespace plexaro
