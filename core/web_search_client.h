// The search client of the running program: a WebRequest per worker.
#pragma once

#include <chrono>

#include "core/search_client.h"

namespace plexaro {

// Clients that fetch with the program's WebRequest and give up a transfer as soon as
// `abortFlag` (when given) turns true. Each fetch ends within `totalTime` from start to
// finish, whatever the server does, and gives the empty text unless the page arrived
// whole and within the result-page size limit.
SearchClientFactory WebSearchClientFactory(
    std::chrono::milliseconds totalTime = std::chrono::seconds(120));

}  // namespace plexaro
