/*
 * Keeps one window per data directory through a local socket at the path that InstanceSocketPath
 * derives. HandOverToRunning connects as a client and sends the activate line. Listen makes this
 * start the server, and OnConnection runs the stored callback for each connection whose first full
 * line equals that line. StopListening, which the destructor also calls, closes the server and
 * drops the callback, so a connection still being read afterwards does nothing.
 */
#include "shell/single_instance.h"

#include <QLocalSocket>

#include "core/instance_socket.h"

namespace plexaro {
namespace {

// What a later start sends; anything else (plexaro-cli only probes) is ignored.
constexpr char kActivate[] = "activate\n";
constexpr int kHandOverTimeoutMs = 2000;

}  // namespace

SingleInstance::SingleInstance(const Text& dataDirectory)
    : socketPath_(QString::fromStdString(InstanceSocketPath(dataDirectory))) {
  // UserAccessOption restricts the socket to the user who created it.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(&server_, &QLocalServer::newConnection, [this] { OnConnection(); });
}

SingleInstance::~SingleInstance() {
  StopListening();
}

bool SingleInstance::HandOverToRunning() {
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  // If nothing accepts within two seconds, no window is treated as running, and the caller goes on
  // to listen itself.
  if (!socket.waitForConnected(kHandOverTimeoutMs)) return false;
  socket.write(kActivate);
  bool sent = socket.waitForBytesWritten(kHandOverTimeoutMs);
  socket.disconnectFromServer();
  return sent;
}

bool SingleInstance::Listen(std::function<void()> activate) {
  activate_ = std::move(activate);
  if (server_.listen(socketPath_)) return true;
  // A socket file left by a window that crashed: nothing answered HandOverToRunning.
  QLocalServer::removeServer(socketPath_);
  return server_.listen(socketPath_);
}

void SingleInstance::StopListening() {
  server_.close();
  activate_ = nullptr;
}

void SingleInstance::OnConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
      // A partial line waits for a later readyRead; only a whole line, newline included, can
      // match.
      if (!socket->canReadLine()) return;
      if (socket->readLine() == kActivate && activate_) activate_();
      socket->disconnectFromServer();
    });
  }
}

}  // namespace plexaro
