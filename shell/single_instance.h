// One window per data directory. A start first offers itself to the window already
// running on its directory (through the socket core/instance_socket.h names); when none
// answers, it listens there itself, and later starts bring its window to the front.
// GUI thread only.
#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>

#include "web/text.h"

namespace plexaro {

class SingleInstance final {
 public:
  explicit SingleInstance(const Text& dataDirectory);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when a running window took the request to come to the front; this start
  // should then end.
  bool HandOverToRunning();
  // Listens for later starts and runs `activate` for each; false when the socket cannot
  // be made (the window then runs alone, as if no other start could find it).
  bool Listen(std::function<void()> activate);
  void StopListening();

 private:
  void OnConnection();

  QString socketPath_;
  QLocalServer server_;
  std::function<void()> activate_;
};

}  // namespace plexaro
