// Sparing the search engine: rests of a host that answers with its verification page,
// and the least spacing between the starts of two requests to one host. Both are shared
// by every worker of a run; hosts are "host:port" texts.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace plexaro {

using CourtesyClock = std::chrono::steady_clock;
// The clock read for "now"; empty: CourtesyClock itself.
using CourtesyNow = std::function<CourtesyClock::time_point()>;

// The "host:port" a request to `address` goes to: the host in lower case, the port as
// given or the scheme's (80 for http, 443 for https).
std::string RequestHost(std::string_view address);

// A host that asked for verification rests: first for `firstRest`, twice as long after each
// further verification page in a row, at most kLongestRest; its first normal answer ends
// the spell. Thread-safe.
class HostRests {
 public:
  static constexpr std::chrono::seconds kLongestRest{30 * 60};

  struct Rest {
    bool spellStarted = false;  // the first verification page after normal answers
    bool renewed = false;       // this page set the rest (a spell's start or a doubling)
    std::chrono::seconds length{0};
    CourtesyClock::time_point until;
  };

  explicit HostRests(std::chrono::seconds firstRest, CourtesyNow now = {});

  // A verification page from `host`. A page that comes while the host already rests
  // answers a request started before the rest; it is the same refusal and changes nothing.
  Rest NoteBlocked(std::string_view host);
  // An answer that is not a verification page; true when it ends a spell.
  bool NoteAnswered(std::string_view host);
  // The end of the host's current rest; nothing when it may be asked now.
  std::optional<CourtesyClock::time_point> RestsUntil(std::string_view host) const;

 private:
  struct Spell {
    std::chrono::seconds length{0};
    CourtesyClock::time_point until;
  };

  std::chrono::seconds firstRest_;
  CourtesyNow now_;
  mutable std::mutex mutex_;
  std::map<std::string, Spell, std::less<>> spells_;
};

// At least `spacing` between the starts of two requests to one host, whichever worker
// sends them; turns are handed out in the order asked. Thread-safe.
class RequestPacer {
 public:
  explicit RequestPacer(std::chrono::milliseconds spacing, CourtesyNow now = {});

  // Waits for the turn of a request to `host` and takes it; false, without a turn, when
  // `stop` turned true first. A spacing of 0 never waits.
  bool WaitTurn(std::string_view host, const std::function<bool()>& stop);
  // Makes every waiter look at its stop condition (and the clock) again; whoever changes
  // what a `stop` reads calls it.
  void Wake();

 private:
  std::chrono::milliseconds spacing_;
  CourtesyNow now_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, CourtesyClock::time_point, std::less<>> nextStart_;
};

}  // namespace plexaro
