/*
 * Runs an HTTPS server on a loopback port in a thread of its own, with a CONNECT proxy in front
 * that is given that port. A request is recorded first, then routed to a page file, the result
 * route or a route the test added. Server threads append to the request and result lists while the
 * test thread reads them, so both sides take the one mutex, and a condition variable wakes a test
 * waiting for a result. Startup goes certificate, routes, port, listener, proxy; shutdown takes
 * the proxy down before the server.
 */
#include "e2e/platform_server.h"

#include <httplib.h>

namespace kovel::e2e {

Result<std::unique_ptr<PlatformServer>> PlatformServer::start(const std::filesystem::path& pages,
                                                              const Routes& extra_routes) {
  if (!std::filesystem::is_directory(pages)) return error("no pages folder: " + pages.string());
  auto folder = std::make_unique<testing::TemporaryFolder>("kovel-platform-");
  if (folder->path().empty()) return error("cannot make a temporary folder");
  auto certificate = make_test_certificate(folder->path());
  if (!certificate) return error(certificate.error());

  // The constructor is private, so std::make_unique cannot reach it. The server takes over the
  // folder, which keeps the certificate files on disk as long as it lives.
  std::unique_ptr<PlatformServer> server(new PlatformServer(std::move(folder), std::move(*certificate)));
  // On failure the unique_ptr destroys the half-started server, so the destructor must cope with a
  // missing proxy or listener thread.
  if (auto listening = server->listen(pages, extra_routes); !listening) return error(listening.error());
  return server;
}

PlatformServer::PlatformServer(std::unique_ptr<testing::TemporaryFolder> folder, TestCertificate certificate)
    : folder_(std::move(folder)), certificate_(std::move(certificate)) {}

Result<void> PlatformServer::listen(const std::filesystem::path& pages, const Routes& extra_routes) {
  server_ = std::make_unique<httplib::SSLServer>(certificate_.certificate.c_str(), certificate_.private_key.c_str());
  if (!server_->is_valid()) return error("the HTTPS server cannot use the test certificate");
  // Short idle connections let the server stop soon after the shell goes.
  server_->set_keep_alive_timeout(1);
  // Runs ahead of routing, so a request that ends in 404 is recorded too; Unhandled lets normal
  // routing go on.
  server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    record({request.method, request.get_header_value("Host"), request.path});
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_->set_mount_point("/", pages.string(), {{"Cache-Control", "no-store"}});
  // The name is a single path segment: a post to /result/menu-bar is stored under "menu-bar".
  server_->Post(R"(/result/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
    take_result(request.matches[1], request.body);
    response.set_content("{}", "application/json");
  });
  // An empty function means no extra routes. They are added before the listener thread starts, so
  // no request can meet a half-built route table.
  if (extra_routes) extra_routes(*server_);

  https_port_ = server_->bind_to_any_port("127.0.0.1");
  if (https_port_ <= 0) return error("the HTTPS server cannot bind a loopback port");
  // listen_after_bind blocks until the server is stopped, hence the thread.
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop that comes before the listener runs would be lost, and the
  // listener never end.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  auto proxy = ConnectProxy::start(https_port_);
  if (!proxy) return error(proxy.error());
  proxy_ = std::move(*proxy);
  return {};
}

PlatformServer::~PlatformServer() {
  // The proxy first: closing its tunnels ends the server's connections.
  proxy_.reset();
  if (server_) server_->stop();
  // The thread is not joinable if listen() failed before starting it. Joining here keeps handlers
  // from touching the lists and mutex after they are destroyed.
  if (listener_.joinable()) listener_.join();
}

std::string PlatformServer::proxy_address() const { return "http://127.0.0.1:" + std::to_string(proxy_->port()); }

std::map<std::string, std::string> PlatformServer::shell_environment() const {
  return {{"KOVEL_TEST_PROXY", proxy_address()}, {"KOVEL_TEST_CA", certificate_path().string()}};
}

// The condition is checked before any waiting, so a result posted earlier returns at once. Results
// stay in the list: with two posts under one name, every call gives the first. A timeout gives
// nullopt.
std::optional<nlohmann::json> PlatformServer::wait_for_result(const std::string& name,
                                                              std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::optional<nlohmann::json> found;
  result_arrived_.wait_for(lock, timeout, [&] {
    for (const auto& [posted_name, value] : results_) {
      if (posted_name != name) continue;
      found = value;
      return true;
    }
    return false;
  });
  return found;
}

// Returns a copy, since server threads may append as soon as the lock is released.
std::vector<SeenRequest> PlatformServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void PlatformServer::record(SeenRequest request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}

// A body that is not JSON is kept as text, so that a broken page still shows
// what it sent.
void PlatformServer::take_result(const std::string& name, const std::string& body) {
  // With exceptions off, a parse failure yields a discarded value instead of throwing: the body
  // `oops` is stored as the JSON string "oops".
  auto value = nlohmann::json::parse(body, nullptr, false);
  if (value.is_discarded()) value = body;
  {
    std::lock_guard lock(mutex_);
    results_.emplace_back(name, std::move(value));
  }
  // Wakes every waiter, as each may be waiting for a different name and a single wake-up could
  // reach the wrong one.
  result_arrived_.notify_all();
}

}  // namespace kovel::e2e
