// Runs the shell of a test build against the loopback platform, so that a
// newcomer sees the splash, the main window and a page calling commands:
//   kovel-test-platform SHELL_BINARY [ARGUMENT...]
#include <fmt/format.h>

#include <csignal>

#include "e2e/platform_server.h"
#include "e2e/shell_process.h"

int main(int argc, char** argv) {
  using namespace kovel::e2e;
  if (argc < 2) {
    fmt::print(stderr, "usage: {} SHELL_BINARY [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  auto server = PlatformServer::start(KOVEL_E2E_PAGES);
  if (!server) {
    fmt::print(stderr, "test platform: {}\n", server.error());
    return 1;
  }
  EnvironmentChanges environment;
  for (const auto& [name, value] : (*server)->shell_environment()) environment[name] = value;
  std::vector<std::string> arguments(argv + 2, argv + argc);
  if (arguments.empty()) arguments.push_back("https://web.kovel.test/demo.html");
  fmt::print(stderr, "test platform: serving {} on 127.0.0.1:{} through {}\n", KOVEL_E2E_PAGES, (*server)->https_port(),
             (*server)->proxy_address());
  auto shell = ShellProcess::start(argv[1], arguments, environment);
  if (!shell) {
    fmt::print(stderr, "test platform: {}\n", shell.error());
    return 1;
  }
  const auto status = (*shell)->wait_for_exit(std::chrono::hours(24 * 365));
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : 1;
}
