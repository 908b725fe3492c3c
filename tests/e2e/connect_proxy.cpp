#include "e2e/connect_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string_view>

namespace kovel::e2e {
namespace {

constexpr std::size_t max_tunnels = 64;
constexpr std::size_t max_request_head = 16 * 1024;
constexpr int request_head_timeout_ms = 10'000;

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A blocked send must not hold up shutdown for long.
void bound_send_time(int socket) {
  const timeval limit{5, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool send_all(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

int connect_to_loopback(int port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  const sockaddr_in address = loopback(port);
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(socket);
    return -1;
  }
  bound_send_time(socket);
  return socket;
}

}  // namespace

Result<std::unique_ptr<ConnectProxy>> ConnectProxy::start(int target_port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return error(fmt::format("proxy socket: {}", std::strerror(errno)));
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 64) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const std::string reason = std::strerror(errno);
    ::close(listener);
    return error("proxy listen: " + reason);
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    const std::string reason = std::strerror(errno);
    ::close(listener);
    return error("proxy pipe: " + reason);
  }
  return std::unique_ptr<ConnectProxy>(
      new ConnectProxy(listener, ntohs(address.sin_port), target_port, wake[0], wake[1]));
}

ConnectProxy::ConnectProxy(int listener, int port, int target_port, int wake_reader, int wake_writer)
    : listener_(listener),
      port_(port),
      target_port_(target_port),
      wake_reader_(wake_reader),
      wake_writer_(wake_writer),
      acceptor_([this] { accept_clients(); }) {}

ConnectProxy::~ConnectProxy() {
  const char wake = 'x';
  [[maybe_unused]] const ssize_t written = ::write(wake_writer_, &wake, 1);
  acceptor_.join();
  for (auto& tunnel : tunnels_) tunnel.thread.join();
  ::close(listener_);
  ::close(wake_reader_);
  ::close(wake_writer_);
}

std::vector<std::string> ConnectProxy::targets() const {
  std::lock_guard lock(targets_mutex_);
  return targets_;
}

void ConnectProxy::accept_clients() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_reader_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    bound_send_time(client);
    join_finished_tunnels();
    if (tunnels_.size() >= max_tunnels) {
      send_all(client, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
      ::close(client);
      continue;
    }
    Tunnel& tunnel = tunnels_.emplace_back();
    tunnel.thread = std::thread([this, client, &tunnel] {
      serve(client);
      tunnel.finished = true;
    });
  }
}

void ConnectProxy::join_finished_tunnels() {
  for (auto it = tunnels_.begin(); it != tunnels_.end();) {
    if (!it->finished) {
      ++it;
      continue;
    }
    it->thread.join();
    it = tunnels_.erase(it);
  }
}

void ConnectProxy::serve(int client) {
  std::string head;
  if (!read_request_head(client, head)) {
    ::close(client);
    return;
  }
  std::istringstream request_line(head.substr(0, head.find("\r\n")));
  std::string method;
  std::string target;
  request_line >> method >> target;
  if (method != "CONNECT") {
    send_all(client, "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
    ::close(client);
    return;
  }
  {
    std::lock_guard lock(targets_mutex_);
    targets_.push_back(target);
  }
  const int upstream = connect_to_loopback(target_port_);
  if (upstream < 0) {
    send_all(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
    ::close(client);
    return;
  }
  // Bytes the client sent after the head already belong to the tunnel.
  const std::string early = head.substr(head.find("\r\n\r\n") + 4);
  if (send_all(client, "HTTP/1.1 200 Connection established\r\n\r\n") && send_all(upstream, early)) {
    relay(client, upstream);
  }
  ::close(upstream);
  ::close(client);
}

bool ConnectProxy::read_request_head(int client, std::string& head) const {
  char buffer[2048];
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (head.size() > max_request_head) return false;
    pollfd fds[2] = {{client, POLLIN, 0}, {wake_reader_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, request_head_timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || fds[1].revents != 0) return false;
    const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

// Copies bytes both ways until either side closes or the proxy shuts down.
void ConnectProxy::relay(int client, int upstream) const {
  char buffer[16 * 1024];
  for (;;) {
    pollfd fds[3] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {wake_reader_, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[2].revents != 0) return;
    for (int side = 0; side < 2; ++side) {
      if (fds[side].revents == 0) continue;
      const ssize_t got = ::recv(fds[side].fd, buffer, sizeof buffer, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      if (!send_all(fds[1 - side].fd, std::string_view(buffer, static_cast<std::size_t>(got)))) return;
    }
  }
}

}  // namespace kovel::e2e
