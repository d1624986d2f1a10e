// fake-search-engine: serves result pages on a loopback port so Plexaro can be tried
// and tested without the real search engine.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "tools/fake_search_engine.h"

namespace {

// The signal handler only writes this flag, and main's loop checks it every 100 ms before it stops
// the engine.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) {
  stopRequested = 1;
}

// With a problem, the message and the usage go to stderr and the exit status is 2. With null, as
// for --help, the usage goes to stdout and the status is 0.
int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "fake-search-engine: %s\n", problem);
  std::fprintf(problem ? stderr : stdout,
               "Usage: fake-search-engine [--port N] [--hits N] [--first-hits N] [--per-page N]\n"
               "                          [--gbk]\n"
               "                          [--todays-layouts] [--no-results QUERY]...\n"
               "                          [--served-log FILE]\n"
               "Serves /web, /news and /weixin on 127.0.0.1 until interrupted.\n"
               "  --todays-layouts   result pages as the engine writes them today: relative\n"
               "                     /link addresses (leading to articles served here),\n"
               "                     cite-date and news-from dates, the WeChat news-list\n"
               "  --no-results QUERY the engine's \"nothing found\" page for that query\n"
               "  --first-hits N     the hits of a query's first poll (default: --hits)\n"
               "  --served-log FILE  appends a line per request: seconds since start, path,\n"
               "                     query and the address of every hit served, tab-separated\n");
  return problem ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  plexaro::FakeSearchEngine::Options options;
  int port = 8080;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option that needs a value but comes last fails this test and reaches the "unknown or
    // incomplete argument" error.
    bool hasValue = i + 1 < argc;
    if (arg == "--help") return Usage(nullptr);
    if (arg == "--gbk") {
      options.gbkPages = true;
    } else if (arg == "--todays-layouts") {
      options.todaysLayouts = true;
    } else if (arg == "--no-results" && hasValue) {
      options.queriesWithoutResults.push_back(argv[++i]);
    } else if (arg == "--served-log" && hasValue) {
      options.servedLog = argv[++i];
    } else if ((arg == "--port" || arg == "--hits" || arg == "--first-hits" ||
                arg == "--per-page") &&
               hasValue) {
      // The conditional below picks which int receives the value. Negative values are refused, so
      // --first-hits cannot be set to -1 here; leaving it out keeps the default, which follows
      // --hits.
      int value = std::atoi(argv[++i]);
      if (value < 0) return Usage(("bad value for " + arg).c_str());
      (arg == "--port"         ? port
       : arg == "--hits"       ? options.newHitsPerPoll
       : arg == "--first-hits" ? options.firstHits
                               : options.hitsPerPage) = value;
    } else {
      return Usage(("unknown or incomplete argument: " + arg).c_str());
    }
  }
  plexaro::FakeSearchEngine engine(options);
  // The port defaults to 8080. With --port 0 the engine picks a free port, and the port it really
  // bound is the one printed below.
  int bound = engine.Start("127.0.0.1", port);
  if (bound < 0) {
    std::fprintf(stderr, "fake-search-engine: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  // The handlers are installed only once the engine listens, so an interrupt that comes earlier
  // ends the process the default way.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("fake search engine on 127.0.0.1:%d\n", bound);
  // Stdout is flushed so that a script reading it through a pipe learns the port at once, which
  // matters most with --port 0.
  std::fflush(stdout);
  while (!stopRequested) usleep(100 * 1000);
  // This runs only after SIGINT or SIGTERM has set the flag.
  engine.Stop();
  return 0;
}
