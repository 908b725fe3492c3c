// A loopback HTTP proxy that answers every CONNECT by tunnelling to one local
// port, whatever host and port the client asked for: all the shell's https
// traffic, to any platform host, lands on the test server. Raw sockets, a
// thread per tunnel and a bounded number of tunnels; the destructor closes
// them all and joins every thread.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "util/result.h"

namespace kovel::e2e {

class ConnectProxy {
 public:
  static Result<std::unique_ptr<ConnectProxy>> start(int target_port);
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  int port() const { return port_; }
  // The "host:port" of every CONNECT, in the order they came.
  std::vector<std::string> targets() const;

 private:
  struct Tunnel {
    std::thread thread;
    std::atomic<bool> finished{false};
  };

  ConnectProxy(int listener, int port, int target_port, int wake_reader, int wake_writer);
  void accept_clients();
  void join_finished_tunnels();
  void serve(int client);
  void relay(int client, int upstream) const;
  bool read_request_head(int client, std::string& head) const;

  const int listener_;
  const int port_;
  const int target_port_;
  // Written once at shutdown and never read, so it stays readable for every
  // thread that polls it.
  const int wake_reader_;
  const int wake_writer_;
  std::list<Tunnel> tunnels_;  // the acceptor's alone until it is joined
  mutable std::mutex targets_mutex_;
  std::vector<std::string> targets_;
  std::thread acceptor_;  // last: it starts once everything above exists
};

}  // namespace kovel::e2e
