/*
 * Runs a loopback HTTP server on a port the kernel picks: a background thread accepts connections,
 * reads each request's head and any Content-Length body, records the raw bytes, then hands the
 * socket to the test's responder. Connections are served one after another on the accept thread,
 * or each on its own thread in concurrent mode. Destruction sets the stopping flag, which every
 * poll loop checks at least every 50 ms, then joins the threads. Static helpers build responses
 * with Content-Length and Connection: close, write all bytes, and read header names, values and
 * counts from recorded requests.
 */
#include "local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <cstring>

namespace plexaro::testing {
namespace {

// The tests talk to loopback servers only; a proxy from the environment must not
// get in between.
const bool kLoopbackBypassesProxy = [] {
  // Runs at static initialisation, before any test builds a client, and overwrites any value
  // already set.
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  return true;
}();

size_t ContentLength(const std::string& head) {
  std::string value = HeaderValue(head, "Content-Length");
  // A head without Content-Length counts as bodiless; stoul throws on a value that isn't a number.
  return value.empty() ? 0 : std::stoul(value);
}

bool WaitReadable(int socket, const std::atomic<bool>& stopping) {
  while (!stopping.load()) {
    pollfd pfd{socket, POLLIN, 0};
    // Polls in 50 ms slices so a stop is noticed soon; returns false on stop or poll error and
    // true once the socket is readable or hung up.
    int ready = poll(&pfd, 1, 50);
    if (ready > 0) return true;
    if (ready < 0) return false;
  }
  return false;
}

}  // namespace

LocalServer::LocalServer(Responder responder, Connections connections)
    : responder_(std::move(responder)), connections_(connections) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 512);
  socklen_t length = sizeof address;
  // The zeroed address left the port as 0, so the kernel chose one; getsockname reads it back.
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // The thread starts only after port_ is set and the socket listens.
  thread_ = std::thread([this] { Serve(); });
}

LocalServer::~LocalServer() {
  stopping_.store(true);
  // The accept thread is joined first, so no connection thread is added while they are being
  // joined.
  thread_.join();
  for (std::thread& connection : connectionThreads_) connection.join();
  close(listener_);
}

std::string LocalServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> LocalServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LocalServer::Serve() {
  while (WaitReadable(listener_, stopping_)) {
    int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is skipped rather than ending the loop.
    if (connection < 0) continue;
    auto serve = [this, connection] {
      HandleConnection(connection);
      close(connection);
    };
    if (connections_ == Connections::kConcurrent) {
      connectionThreads_.emplace_back(serve);
    } else {
      // In this mode the next accept waits until this responder returns.
      serve();
    }
  }
}

void LocalServer::HandleConnection(int socket) {
  std::string request;
  char buffer[4096];
  size_t headEnd = std::string::npos;
  // Reads until the blank line ending the head is found and the body its Content-Length promises
  // has arrived; with the blank line at 36 and Content-Length 10, reading stops once 50 bytes are
  // held.
  while (headEnd == std::string::npos ||
         request.size() < headEnd + 4 + ContentLength(request.substr(0, headEnd))) {
    if (!WaitReadable(socket, stopping_)) return;
    ssize_t got = recv(socket, buffer, sizeof buffer, 0);
    // A closed or failed connection ends reading with whatever has arrived.
    if (got <= 0) break;
    request.append(buffer, size_t(got));
    if (headEnd == std::string::npos) headEnd = request.find("\r\n\r\n");
  }
  // A connection that sent nothing is neither recorded nor answered.
  if (request.empty()) return;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  // The lock is released before the responder runs, so a slow responder doesn't hold up Requests.
  responder_(request, socket);
}

bool LocalServer::Write(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL keeps a peer that has gone away from raising SIGPIPE; the write then returns
    // false.
    ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(size_t(sent));
  }
  return true;
}

std::string LocalServer::Response(std::string_view status, std::string_view headers,
                                  std::string_view body) {
  std::string response = "HTTP/1.1 " + std::string(status) + "\r\n";
  response += headers;
  // Every response closes the connection, so each request comes on a new connection.
  response += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  response += body;
  return response;
}

std::vector<std::string> HeaderNames(const std::string& request) {
  std::vector<std::string> names;
  // Skips the request line and stops at the blank line or at a line with no CRLF; a line without a
  // colon gives its whole text as the name.
  size_t lineStart = request.find("\r\n");
  while (lineStart != std::string::npos) {
    lineStart += 2;
    size_t lineEnd = request.find("\r\n", lineStart);
    if (lineEnd == std::string::npos || lineEnd == lineStart) break;
    size_t colon = request.find(':', lineStart);
    names.push_back(request.substr(lineStart, std::min(colon, lineEnd) - lineStart));
    lineStart = lineEnd;
  }
  return names;
}

std::string HeaderValue(const std::string& request, std::string_view name) {
  // Matching starts at the CRLF before the name, so the request line never matches and a name
  // can't match the tail of a longer one; case is ignored.
  std::string needle = "\r\n" + std::string(name) + ":";
  size_t end = request.find("\r\n\r\n");
  for (size_t at = 0; (at = request.find("\r\n", at)) != std::string::npos && at < end;) {
    if (strncasecmp(request.c_str() + at, needle.c_str(), needle.size()) == 0) {
      size_t from = at + needle.size();
      while (from < request.size() && request[from] == ' ') ++from;
      return request.substr(from, request.find("\r\n", from) - from);
    }
    // Only line starts inside the head are tried, since the loop ends at the blank line.
    at += 2;
  }
  return {};
}

int HeaderCount(const std::string& request, std::string_view name) {
  int count = 0;
  for (const std::string& header : HeaderNames(request)) {
    // Lengths are compared first, so a name that is only a prefix of a header isn't counted; case
    // is ignored.
    if (header.size() == name.size() &&
        strncasecmp(header.c_str(), name.data(), name.size()) == 0) {
      ++count;
    }
  }
  return count;
}

}  // namespace plexaro::testing
