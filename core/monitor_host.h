// What monitoring tells the front end that shows it (the window or the headless front
// end). Workers call it from their own threads and never wait for the front end: every
// event is a value the front end carries to its own thread.
#pragma once

#include <chrono>
#include <vector>

#include "core/hit_record.h"

namespace plexaro {

// One polling cycle's outcome: the hits of one keyword that no earlier cycle had seen,
// in result order. By the time it is sent, the keyword's seen lists and refresh lists
// already hold them.
struct HitBatch {
  size_t config = 0;   // 1-based position in the configuration list
  size_t keyword = 0;  // 1-based keyword index
  Text sourceName;     // "泛网页", "新闻源", "论坛" or "微信"
  Text keywordColumn;  // the keyword, plus " site:" and the site limit when there is one
  std::vector<HitRecord> hits;
};

// A host ("host:port") answered with its verification page: every worker polling it
// rests until `until`. Sent when a blocked spell starts (`spellStarted`) and whenever a
// further verification page lengthens the rest.
struct HostBlocked {
  Text host;
  Text sourceName;     // of the keyword whose poll was refused
  Text keywordColumn;  // as in HitBatch
  std::chrono::seconds retryIn{0};
  std::chrono::system_clock::time_point until;  // wall-clock time of the next try
  bool spellStarted = false;
};

// The host answered normally again after a blocked spell.
struct HostUnblocked {
  Text host;
};

class MonitorHost {
 public:
  virtual ~MonitorHost() = default;
  // Any thread: the start button's caption changed.
  virtual void CaptionChanged(const Text& caption) = 0;
  // A worker thread, after every cycle that found results (even when none was new).
  // Must not wait for the front end's thread.
  virtual void HitsFound(HitBatch batch) = 0;
  // A worker thread: one polling cycle of (config, keyword) has ended, with or
  // without results.
  virtual void CycleFinished(size_t config, size_t keyword) {
    (void)config;
    (void)keyword;
  }
  // A worker thread; must not wait for the front end's thread.
  virtual void HostBlockedReported(HostBlocked event) { (void)event; }
  virtual void HostUnblockedReported(HostUnblocked event) { (void)event; }
  // Any thread: something keeps monitoring from doing all of its job (a list cannot be
  // written, a thread cannot be made); monitoring goes on. One line of text.
  virtual void ProblemReported(const Text& problem) { (void)problem; }
  // UI thread: save the configurations before a run starts.
  virtual void SaveConfigs() = 0;
  // UI thread: the run has ended; tell the user.
  virtual void MonitoringStopped() = 0;
};

}  // namespace plexaro
