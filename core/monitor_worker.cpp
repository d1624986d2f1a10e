#include "core/monitor_worker.h"

#include <malloc.h>

#include "core/refresh_list_files.h"
#include "core/result_page_kind.h"
#include "core/result_parser.h"
#include "core/seen_lists.h"
#include "web/files.h"
#include "web/gbk.h"
#include "web/text_helpers.h"

namespace plexaro {
namespace {

constexpr int kPages = 3;
constexpr int kAttemptsPerPage = 5;
constexpr auto kRetryPause = std::chrono::milliseconds(100);

// How one result page's attempts ended.
enum class PageOutcome {
  kResults,   // the parser holds the page's result blocks
  kNone,      // no results after every attempt (failures, pages without blocks)
  kFinished,  // the engine refused or found nothing: this cycle asks no more
  kStopped,
};

// One worker's objects and state; lives on the worker's thread.
class Worker {
 public:
  Worker(std::shared_ptr<MonitorRun> run, size_t config, size_t keyword)
      : run_(std::move(run)), config_(config), keywordIndex_(keyword) {}

  void Run();

 private:
  bool ShouldStop() const { return run_->ShouldStop(config_, keywordIndex_); }
  // A pause that ends early when the worker must stop; returns ShouldStop().
  bool Pause(std::chrono::milliseconds length) {
    return run_->PauseUntil(run_->Now() + length, config_, keywordIndex_);
  }
  void Start();
  bool FetchResults();
  PageOutcome FetchPageWithRetries(int page);
  PageOutcome Judge(const SearchResponse& response);
  bool WaitForHost();
  void NoteBlocked(const MonitorConfig& config);
  void NoteAnswered();
  bool ParseAndReport();
  bool Parse(const MonitorConfig& config);
  void Report(const MonitorConfig& config);
  void PauseBetweenCycles();

  std::shared_ptr<MonitorRun> run_;
  const size_t config_;
  const size_t keywordIndex_;
  std::unique_ptr<SearchClient> client_;
  ResultParser parser_;
  Text keyword_;
  Text baseAddress_;
  Text host_;  // "host:port" of the search address
  Text snuid_;
  Text listsName_;  // the refresh lists' path without its extension
  std::unique_ptr<RefreshListFiles> files_;
  std::vector<HitRecord> hits_;
};

void Worker::Start() {
  const MonitorEnvironment& environment = run_->environment();
  client_ = environment.makeClient(run_->StopFlag());
  MonitorConfig config = environment.configs->Get(config_);
  keyword_ = environment.configs->Keyword(config_, keywordIndex_);
  baseAddress_ = BuildSearchAddress(keyword_, config.siteLimit, config.keywordInTitle,
                                    config.dataSource, config.resultCount, environment.hosts);
  host_ = RequestHost(baseAddress_);
  Text directory = environment.runDirectory + gbk("刷新列表") + kPathSeparator;
  MakeDirectories(directory);
  listsName_ = directory + RefreshListName(config, keyword_);
  files_ = RefreshListFiles::Restart(directory, RefreshListName(config, keyword_));
  if (!files_->Problem().empty()) environment.host->ProblemReported(files_->Problem());
}

// A host that asked for verification rests before any worker asks it again, and
// requests to one host keep their spacing. False when the worker must stop.
bool Worker::WaitForHost() {
  while (std::optional<SteadyClock::time_point> until = run_->Rests().RestsUntil(host_)) {
    if (run_->PauseUntil(*until, config_, keywordIndex_)) return false;
  }
  return run_->Pacer().WaitTurn(host_, [this] { return ShouldStop(); });
}

void Worker::NoteBlocked(const MonitorConfig& config) {
  HostRests::Rest rest = run_->Rests().NoteBlocked(host_);
  if (!rest.renewed) return;
  std::chrono::seconds retryIn = std::chrono::ceil<std::chrono::seconds>(rest.until - run_->Now());
  run_->environment().host->HostBlockedReported(
      HostBlocked{host_, DataSourceName(config.dataSource), KeywordColumn(config, keyword_),
                  retryIn, std::chrono::system_clock::now() + retryIn, rest.spellStarted});
}

void Worker::NoteAnswered() {
  if (run_->Rests().NoteAnswered(host_)) {
    run_->environment().host->HostUnblockedReported(HostUnblocked{host_});
  }
}

// What an answer without result blocks means: a verification page ends the cycle and
// rests the host; a page that found nothing ends the cycle quietly.
PageOutcome Worker::Judge(const SearchResponse& response) {
  if (IsVerificationPage(response.page, response.finalAddress)) {
    NoteBlocked(run_->environment().configs->Get(config_));
    return PageOutcome::kFinished;
  }
  if (!response.page.empty()) NoteAnswered();
  return IsNoResultsPage(response.page) ? PageOutcome::kFinished : PageOutcome::kNone;
}

PageOutcome Worker::FetchPageWithRetries(int page) {
  for (int attempt = 1; attempt <= kAttemptsPerPage; ++attempt) {
    if (!WaitForHost()) return PageOutcome::kStopped;
    Text address = PageAddress(baseAddress_, page);
    Text cookie = ReplaceAll(SearchCookieTemplate(), kSnuidPlaceholder, snuid_);
    SearchResponse response = client_->Fetch(address, cookie);
    bool found = false;
    {
      std::lock_guard<std::mutex> lock(run_->resultLock);
      // Hits' addresses are resolved against where the page finally came from.
      parser_.SetPageAddress(response.finalAddress.empty() ? address : response.finalAddress);
      found = parser_.FindResultBlocks(response.page) > 0;
      if (!found) snuid_ = ExtractSnuid(response.page);
    }
    if (found) {
      NoteAnswered();
      return PageOutcome::kResults;
    }
    PageOutcome outcome = Judge(response);
    if (outcome != PageOutcome::kNone) return outcome;
    if (ShouldStop() || Pause(kRetryPause)) return PageOutcome::kStopped;
  }
  return PageOutcome::kNone;
}

bool Worker::FetchResults() {
  for (int page = 1; page <= kPages; ++page) {
    PageOutcome outcome = FetchPageWithRetries(page);
    if (outcome == PageOutcome::kResults) return true;
    if (outcome != PageOutcome::kNone) return false;
    if (ShouldStop() || Pause(kRetryPause)) return false;
  }
  return false;
}

// Cuts the page into hits; the parsers of all workers take turns under the result lock.
// False when the worker must stop.
bool Worker::Parse(const MonitorConfig& config) {
  std::lock_guard<std::mutex> lock(run_->resultLock);
  hits_.clear();
  for (long k = 1; k <= parser_.ElementCount(); ++k) {
    if (std::optional<HitRecord> hit = parser_.ParseHit(k, config, keyword_)) {
      hits_.push_back(std::move(*hit));
    }
    if (ShouldStop()) break;
  }
  return !ShouldStop();
}

// The new hits reach the seen lists and the refresh lists before the front end hears of
// them, so a crash after the event loses nothing and one before it repeats only them.
void Worker::Report(const MonitorConfig& config) {
  MonitorHost& host = *run_->environment().host;
  SeenListBook::Update update = run_->SeenLists().Take(SeenListKey(config, keyword_), hits_);
  if (!update.problem.empty()) host.ProblemReported(update.problem);
  if (files_ && files_->Problem().empty() &&
      !files_->Prepend(update.fresh.txtLines, update.fresh.htmlLines)) {
    host.ProblemReported(gbk("无法写入刷新列表文件：") + listsName_);
  }
  host.HitsFound(HitBatch{config_, keywordIndex_, DataSourceName(config.dataSource),
                          KeywordColumn(config, keyword_), std::move(update.fresh.hits)});
  if (run_->ClaimTrim(run_->Now())) malloc_trim(0);
}

bool Worker::ParseAndReport() {
  MonitorConfig config = run_->environment().configs->Get(config_);
  if (!Parse(config)) return false;
  Report(config);
  return true;
}

void Worker::PauseBetweenCycles() {
  int seconds = run_->environment().configs->Get(config_).refreshSeconds;
  if (seconds <= 0) return;
  Pause(run_->environment().secondLength * seconds);
}

void Worker::Run() {
  run_->WorkerStarted();
  Start();
  while (!ShouldStop()) {
    client_->Reset();
    parser_.PrepareCycle();
    bool found = FetchResults();
    if (ShouldStop()) break;
    if (found && !ParseAndReport()) break;
    run_->environment().host->CycleFinished(config_, keywordIndex_);
    PauseBetweenCycles();
  }
  files_.reset();
  run_->WorkerEnded();
}

}  // namespace

void RunWorker(std::shared_ptr<MonitorRun> run, size_t config, size_t keyword) {
  Worker(std::move(run), config, keyword).Run();
}

Text RefreshListName(const MonitorConfig& config, std::string_view keyword) {
  Text name = "[" + DataSourceName(config.dataSource) + "]" + Text(keyword);
  if (!config.siteLimit.empty()) name += " site:" + config.siteLimit;
  return CleanFileName(name);
}

}  // namespace plexaro
