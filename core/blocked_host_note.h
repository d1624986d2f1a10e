// The line that tells the user a search host asks for verification and when it is
// asked again.
#pragma once

#include <chrono>

#include "web/text.h"

namespace plexaro {

// "搜索主机 HOST 要求验证，下次尝试：hh:mm:ss", the time of `nextTry` in local time.
Text BlockedHostLine(const Text& host, std::chrono::system_clock::time_point nextTry);

}  // namespace plexaro
