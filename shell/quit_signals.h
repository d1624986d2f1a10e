// Ends the program the way its own exit does when the system asks it to stop: SIGTERM
// (a session logging out, `kill`, systemd stopping the user's services), SIGHUP (the
// terminal it was started from closing) and SIGINT (Ctrl-C). Left to their default
// action these would end it at once, and every configuration edited since the start
// would be lost. The handler only writes a byte to a socket; the quit function runs
// later on the GUI thread, from the event loop. One instance at a time; GUI thread only.
#pragma once

#include <QObject>
#include <csignal>
#include <functional>
#include <iterator>

class QSocketNotifier;

namespace plexaro {

class QuitSignals final : public QObject {
 public:
  // Installs the handlers; `quit` runs once per signal received.
  explicit QuitSignals(std::function<void()> quit);
  // Puts back the handlers found at construction.
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

 private:
  static void OnSignal(int);
  void Drain();

  std::function<void()> quit_;
  int sockets_[2] = {-1, -1};  // the handler writes to [0], the event loop reads [1]
  QSocketNotifier* notifier_ = nullptr;
  struct sigaction previous_[std::size(kSignals)] = {};
};

}  // namespace plexaro
