/*
 * Keeps per-host courtesy state for the workers of a run. RequestHost turns an address into the
 * "host:port" key that both classes use. HostRests tracks blocked spells whose rest doubles on
 * each verification page that arrives after the current rest has ended. RequestPacer books spaced
 * start times per host. Both classes read the time through a clock that can be injected, and each
 * guards its map with its own mutex.
 */
#include "core/host_courtesy.h"

#include <algorithm>
#include <cctype>

#include "web/address_resolution.h"

namespace plexaro {
namespace {

// An empty function falls back to the steady clock, so now_() can always be called without a
// check.
CourtesyNow OrRealClock(CourtesyNow now) {
  if (now) return now;
  return [] { return CourtesyClock::now(); };
}

}  // namespace

std::string RequestHost(std::string_view address) {
  AddressParts parts = SplitAddress(address);
  std::string_view authority = parts.hasAuthority ? parts.authority : address;
  // Without an authority, as in "example.com/path", the host runs up to the first slash.
  if (!parts.hasAuthority) authority = authority.substr(0, authority.find('/'));
  // When there is no '@', rfind gives npos and npos + 1 wraps to 0, so the whole authority is
  // kept.
  authority = authority.substr(authority.rfind('@') + 1);
  size_t colon = authority.rfind(':');
  // A ']' after the last colon means that colon lies inside a bracketed IPv6 literal such as
  // "[::1]", so no port was given.
  if (colon != authority.npos && authority.find(']', colon) != authority.npos)
    colon = authority.npos;
  std::string host(authority.substr(0, colon));
  for (char& c : host) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::string_view port =
      colon == authority.npos ? std::string_view() : authority.substr(colon + 1);
  if (port.empty()) port = parts.scheme == "https" ? "443" : "80";
  return host + ":" + std::string(port);
}

HostRests::HostRests(std::chrono::seconds firstRest, CourtesyNow now)
    : firstRest_(std::max(firstRest, std::chrono::seconds(0))), now_(OrRealClock(std::move(now))) {}

HostRests::Rest HostRests::NoteBlocked(std::string_view host) {
  CourtesyClock::time_point now = now_();
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = spells_.find(host);
  Rest rest;
  if (found == spells_.end()) {
    rest.spellStarted = rest.renewed = true;
    found = spells_.emplace(std::string(host), Spell{firstRest_, now + firstRest_}).first;
  } else if (now >= found->second.until) {
    Spell& spell = found->second;
    // The rest doubles up to a cap of 30 minutes, or up to firstRest_ if that is longer. With 60 s
    // the rests go 60, 120, 240, 480, 960, then 1800, since 1920 is capped.
    spell.length = std::min(spell.length * 2, std::max(kLongestRest, firstRest_));
    spell.until = now + spell.length;
    rest.renewed = true;
  }
  rest.length = found->second.length;
  rest.until = found->second.until;
  return rest;
}

bool HostRests::NoteAnswered(std::string_view host) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = spells_.find(host);
  if (found == spells_.end()) return false;
  spells_.erase(found);
  return true;
}

std::optional<CourtesyClock::time_point> HostRests::RestsUntil(std::string_view host) const {
  CourtesyClock::time_point now = now_();
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = spells_.find(host);
  // An expired spell stays in the map, so a later page doubles the rest instead of starting a new
  // spell.
  if (found == spells_.end() || now >= found->second.until) return std::nullopt;
  return found->second.until;
}

RequestPacer::RequestPacer(std::chrono::milliseconds spacing, CourtesyNow now)
    : spacing_(std::max(spacing, std::chrono::milliseconds(0))),
      now_(OrRealClock(std::move(now))) {}

bool RequestPacer::WaitTurn(std::string_view host, const std::function<bool()>& stop) {
  if (spacing_.count() == 0) return true;
  std::unique_lock<std::mutex> lock(mutex_);
  auto next = nextStart_.try_emplace(std::string(host), CourtesyClock::time_point::min()).first;
  // Each caller books the slot after the last one. With a spacing of 500 ms and three callers at
  // t=0, the turns are 0, 500 and 1000.
  const CourtesyClock::time_point turn = std::max(now_(), next->second);
  next->second = turn + spacing_;
  for (CourtesyClock::time_point now = now_(); now < turn; now = now_()) {
    if (stop()) {
      // Give the turn back when nobody has queued behind it.
      if (next->second == turn + spacing_) next->second = turn;
      return false;
    }
    // wait_for releases the mutex while it waits, so other workers can book their turns. The loop
    // reads the clock again after a spurious wake or a Wake().
    changed_.wait_for(lock, turn - now);
  }
  return true;
}

void RequestPacer::Wake() {
  { std::lock_guard<std::mutex> lock(mutex_); }
  changed_.notify_all();
}

}  // namespace plexaro
