// glibc's per-thread caches of freed blocks, and the hundreds of worker threads.
#pragma once

namespace plexaro {

// glibc keeps in every thread a cache of up to seven freed blocks of each small size,
// up to about 240 KB a thread, which no other thread can reuse. A thousand monitoring
// workers that wake for a moment every half minute fill theirs slowly: the resident
// memory of a run grew by tens of megabytes over its first minutes. The cache can only
// be turned off before the process starts, so main() calls this first: the program
// starts itself again, with the cache off, and gives the environment back as it was
// so that programs it starts keep theirs. The workers wait for the network, not for
// malloc, so they lose nothing by it.
//
// Returns at once when the cache is already off, after the restart, when the user set
// glibc's cache size, when PLEXARO_THREAD_CACHES=keep, or when the restart fails.
void RestartWithoutThreadCaches(char** argv);

}  // namespace plexaro
