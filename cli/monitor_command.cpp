// plexaro-cli monitor [--dir DIR] [--cycles N] [--json]: the start button without the
// window. Workers decide which hits are new and save them; this thread prints them.
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <map>
#include <thread>
#include <variant>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/config_file.h"
#include "core/instance_socket.h"
#include "core/monitor_control.h"
#include "core/web_search_client.h"
#include "web/files.h"
#include "web/gbk.h"

namespace plexaro {
namespace {

volatile std::sig_atomic_t interrupted = 0;
void OnSignal(int) {
  interrupted = 1;
}

struct MonitorOptions {
  Text directory;   // with a trailing separator
  long cycles = 0;  // 0: until interrupted
  bool json = false;
};

// A message for the user, on stderr.
void Say(const Text& message) {
  std::fprintf(stderr, "plexaro-cli: %s\n", GbkToUtf8(message).c_str());
}

class StderrNotifier final : public Notifier {
 public:
  void ShowMessage(const Text& text, const Text& title, MessageIcon, MessageModality) override {
    std::fprintf(stderr, "%s %s\n", GbkToUtf8(title).c_str(), GbkToUtf8(text).c_str());
  }
};

// "{"event":"blocked",…,"retry_in":SECONDS}" or its readable form for stderr.
std::string BlockedLine(const HostBlocked& event, bool json) {
  Fields fields = {{"event", "blocked"},
                   {"host", event.host},
                   {"source", event.sourceName},
                   {"keyword", event.keywordColumn}};
  std::string seconds = std::to_string(event.retryIn.count());
  if (json) {
    std::string line = JsonLine(fields);
    return line.substr(0, line.size() - 1) + ",\"retry_in\":" + seconds + "}";
  }
  return "plexaro-cli: " + GbkToUtf8(event.host) + " asks for verification (" +
         GbkToUtf8(event.sourceName) + " " + GbkToUtf8(event.keywordColumn) + "); next try in " +
         seconds + " s";
}

std::string UnblockedLine(const HostUnblocked& event, bool json) {
  if (json) return JsonLine({{"event", "unblocked"}, {"host", event.host}});
  return "plexaro-cli: " + GbkToUtf8(event.host) + " answers again";
}

// The front end's side of monitoring: workers' batches and the hosts' blocked spells
// wait in one queue for the main thread, which prints them in order; cycles are counted
// for --cycles.
class CliHost final : public MonitorHost {
 public:
  CliHost(const MonitorOptions& options, SettingsStore& store, MonitorConfigList& configs,
          bool beepSilenced)
      : options_(options), store_(store), configs_(configs), beepSilenced_(beepSilenced) {}

  void CaptionChanged(const Text&) override {}
  // A cycle without new hits prints nothing, so it need not wake the main thread.
  void HitsFound(HitBatch batch) override {
    if (!batch.hits.empty()) Queue(std::move(batch));
  }
  // Only a spell's start is told; a longer rest within it is the same refusal.
  void HostBlockedReported(HostBlocked event) override {
    if (event.spellStarted) Queue(std::move(event));
  }
  void HostUnblockedReported(HostUnblocked event) override { Queue(std::move(event)); }
  void CycleFinished(size_t config, size_t keyword) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++cycles_[{config, keyword}];
  }
  void ProblemReported(const Text& problem) override { Say(problem); }
  void SaveConfigs() override {
    if (!SaveMonitorConfigs(store_, configs_, beepSilenced_)) Say(ConfigsNotSavedMessage(store_));
  }
  void MonitoringStopped() override {}

  // True once every worker of the run has finished `cycles` cycles.
  bool CyclesDone(long cycles, size_t workers) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cycles <= 0 || cycles_.size() < workers) return false;
    for (const auto& [worker, count] : cycles_) {
      if (count < cycles) return false;
    }
    return true;
  }

  // Main thread: waits up to `timeout` for an event, then prints every event queued.
  void PrintArrivals(std::chrono::milliseconds timeout) {
    std::deque<Event> events;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      arrived_.wait_for(lock, timeout, [this] { return !events_.empty(); });
      events.swap(events_);
    }
    for (const Event& event : events) std::visit([this](const auto& e) { Print(e); }, event);
    if (!events.empty()) std::fflush(stdout);
  }

 private:
  using Event = std::variant<HitBatch, HostBlocked, HostUnblocked>;

  void Queue(Event event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
    arrived_.notify_one();
  }
  // Blocked spells go with the hits on stdout as JSON, else to stderr for the user.
  void PrintNote(const std::string& line) {
    if (options_.json) {
      std::puts(line.c_str());
    } else {
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }
  void Print(const HostBlocked& event) { PrintNote(BlockedLine(event, options_.json)); }
  void Print(const HostUnblocked& event) { PrintNote(UnblockedLine(event, options_.json)); }
  void Print(const HitBatch& batch) {
    for (const HitRecord& hit : batch.hits) {
      Fields fields = {{"time", hit.time},
                       {"title", hit.title},
                       {"source", batch.sourceName},
                       {"keyword", batch.keywordColumn},
                       {"address", hit.address}};
      std::puts((options_.json ? JsonLine(fields) : TabLine(fields)).c_str());
    }
  }

  const MonitorOptions& options_;
  SettingsStore& store_;
  MonitorConfigList& configs_;
  bool beepSilenced_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Event> events_;
  std::map<std::pair<size_t, size_t>, long> cycles_;
};

size_t CountWorkers(const MonitorConfigList& configs) {
  size_t workers = 0;
  for (size_t i = 1; i <= configs.Count(); ++i) {
    MonitorConfig config = configs.Get(i);
    if (!config.enabled) continue;
    for (const Text& keyword : config.keywords) workers += keyword.empty() ? 0 : 1;
  }
  return workers;
}

int ParseMonitorOptions(const Arguments& arguments, MonitorOptions& options) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    bool hasValue = i + 1 < arguments.size();
    if (arg == "--dir" && hasValue) {
      options.directory = TextPath(arguments[++i]);
      if (!options.directory.ends_with(kPathSeparator)) options.directory += kPathSeparator;
    } else if (arg == "--cycles" && hasValue) {
      const std::string& value = arguments[++i];
      char* end = nullptr;
      options.cycles = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || options.cycles < 1) {
        return UsageError("--cycles takes a whole number of at least 1, not '" + value + "'");
      }
    } else if (arg == "--json") {
      options.json = true;
    } else {
      return UsageError("monitor: unknown or incomplete option '" + arg + "'");
    }
  }
  options.directory = DataDirectoryOf(options.directory);
  return 0;
}

int Monitor(const MonitorOptions& options) {
  if (!DirectoryExists(options.directory)) {
    std::fprintf(stderr, "plexaro-cli: '%s' is not a directory\n",
                 GbkToUtf8(options.directory).c_str());
    return 1;
  }
  if (InstanceRunning(options.directory)) {
    std::fprintf(stderr,
                 "plexaro-cli: the Plexaro window is monitoring '%s'; close it or choose "
                 "another --dir\n",
                 GbkToUtf8(options.directory).c_str());
    return 4;
  }
  StderrNotifier notifier;
  SettingsStore store(notifier);
  Text configPath = options.directory + ConfigFileName();
  if (!store.OpenStore(configPath, kFileOnDisk)) {
    if (store.FileHeldByAnother()) {
      std::fprintf(stderr, "plexaro-cli: '%s' is in use by another plexaro\n",
                   GbkToUtf8(configPath).c_str());
      return 1;
    }
    std::fprintf(stderr, "plexaro-cli: cannot write '%s'; monitoring goes on without saving\n",
                 GbkToUtf8(configPath).c_str());
  }
  MonitorConfigList configs;
  TreeModel tree;  // the configurations' tree, which loading fills; not shown here
  bool beepSilenced = false;
  Text notice = LoadMonitorConfigs(store, configs, tree, beepSilenced);
  if (!notice.empty()) Say(notice);
  CliHost host(options, store, configs, beepSilenced);

  MonitorEnvironment environment;
  environment.configs = &configs;
  environment.host = &host;
  environment.makeClient = WebSearchClientFactory();
  environment.hosts = ReadSearchHosts(store);
  environment.runDirectory = options.directory;
  MonitorControl control(environment);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  control.OnStartButton();
  size_t workers = CountWorkers(configs);
  bool stopping = false;
  while (control.Poll()) {
    bool done = interrupted || host.CyclesDone(options.cycles, workers);
    if (done && !stopping) {
      stopping = true;
      control.OnStartButton();
    }
    // Batches wake the loop at once; otherwise a few looks a second at the signal flag
    // and the run's end keep an idle run nearly free.
    host.PrintArrivals(std::chrono::milliseconds(50));
  }
  host.PrintArrivals(std::chrono::milliseconds(0));  // those of the last workers
  return 0;
}

}  // namespace

int RunMonitorCommand(const Arguments& arguments) {
  MonitorOptions options;
  if (int status = ParseMonitorOptions(arguments, options)) return status;
  return Monitor(options);
}

}  // namespace plexaro
