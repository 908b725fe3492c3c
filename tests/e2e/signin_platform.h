// The loopback platform with its sign-in endpoints, and this test process
// sent to it: KOVEL_TEST_PROXY and KOVEL_TEST_CA are set for the sign-in
// client of the test build while the platform runs.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "e2e/platform_server.h"
#include "e2e/signin_endpoints.h"
#include "support/environment.h"

namespace kovel::e2e {

class SigninPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started =
        PlatformServer::start(KOVEL_E2E_PAGES, [this](httplib::Server& routes) { endpoints.install(routes); });
    ASSERT_TRUE(started) << started.error();
    server = std::move(*started);
    std::map<std::string, std::optional<std::string>> variables;
    for (const auto& [name, value] : server->shell_environment()) variables[name] = value;
    environment.emplace(variables);
  }
  void TearDown() override {
    endpoints.release();
    environment.reset();
    server.reset();
  }

  // A loopback address where nothing listens.
  static std::string closed_port_address() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  }

  SigninEndpoints endpoints;  // outlives the server, whose handlers use it
  std::unique_ptr<PlatformServer> server;
  std::optional<testing::ScopedEnvironment> environment;
};

}  // namespace kovel::e2e
