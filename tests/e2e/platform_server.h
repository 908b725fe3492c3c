// The loopback stand-in for the platform: an HTTPS server on 127.0.0.1 that
// serves the scenario pages at the root of every host, takes the results the
// pages post, and records every request; in front of it, the CONNECT proxy
// the test build of the shell sends all its traffic through. Builds on
// cpp-httplib with OpenSSL.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/connect_proxy.h"
#include "e2e/test_certificate.h"
#include "support/temporary_folder.h"
#include "util/result.h"

namespace httplib {
class Server;
class SSLServer;
}  // namespace httplib

namespace kovel::e2e {

struct SeenRequest {
  std::string method;
  std::string host;  // the Host header as sent
  std::string path;
};

class PlatformServer {
 public:
  // Routes a test adds to the server before it listens (the endpoints of
  // the platform's web application, beside the pages).
  using Routes = std::function<void(httplib::Server&)>;

  // `pages` is served as the root of every host: /startup.html is
  // pages/startup.html. A page posts its result as JSON to /result/<name>.
  static Result<std::unique_ptr<PlatformServer>> start(const std::filesystem::path& pages,
                                                       const Routes& extra_routes = {});
  ~PlatformServer();
  PlatformServer(const PlatformServer&) = delete;
  PlatformServer& operator=(const PlatformServer&) = delete;

  int https_port() const { return https_port_; }
  std::string proxy_address() const;  // "http://127.0.0.1:PORT"
  const std::filesystem::path& certificate_path() const { return certificate_.certificate; }
  // KOVEL_TEST_PROXY and KOVEL_TEST_CA for a test build of the shell.
  std::map<std::string, std::string> shell_environment() const;

  // The first result posted under `name`, waiting for it up to `timeout`.
  std::optional<nlohmann::json> wait_for_result(const std::string& name, std::chrono::milliseconds timeout);
  std::vector<SeenRequest> requests() const;
  // "host:port" of every tunnel the proxy was asked for.
  std::vector<std::string> tunnel_targets() const { return proxy_->targets(); }

 private:
  PlatformServer(std::unique_ptr<testing::TemporaryFolder> folder, TestCertificate certificate);
  Result<void> listen(const std::filesystem::path& pages, const Routes& extra_routes);
  void record(SeenRequest request);
  void take_result(const std::string& name, const std::string& body);

  std::unique_ptr<testing::TemporaryFolder> folder_;
  TestCertificate certificate_;
  std::unique_ptr<httplib::SSLServer> server_;
  int https_port_ = -1;
  std::thread listener_;
  std::unique_ptr<ConnectProxy> proxy_;

  mutable std::mutex mutex_;
  std::condition_variable result_arrived_;
  std::vector<SeenRequest> requests_;
  std::vector<std::pair<std::string, nlohmann::json>> results_;
};

}  // namespace kovel::e2e
