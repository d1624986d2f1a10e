#include "shell/quit_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>

namespace plexaro {
namespace {

int gWriteEnd = -1;  // what the handler sees of the one live instance

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit) : quit_(std::move(quit)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sockets_) != 0) {
    return;  // the signals keep their default action
  }
  gWriteEnd = sockets_[0];
  notifier_ = new QSocketNotifier(sockets_[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
  struct sigaction action = {};
  action.sa_handler = &QuitSignals::OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

QuitSignals::~QuitSignals() {
  if (!notifier_) return;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  gWriteEnd = -1;
  delete notifier_;
  ::close(sockets_[0]);
  ::close(sockets_[1]);
}

// Async-signal-safe: one write, errno kept. A full socket drops the byte, and the
// quit already pending covers it.
void QuitSignals::OnSignal(int) {
  int saved = errno;
  char byte = 1;
  if (gWriteEnd >= 0) {
    [[maybe_unused]] ssize_t written = ::write(gWriteEnd, &byte, 1);
  }
  errno = saved;
}

void QuitSignals::Drain() {
  char bytes[16];
  ssize_t count;
  while ((count = ::read(sockets_[1], bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < count; ++i) quit_();
  }
}

}  // namespace plexaro
