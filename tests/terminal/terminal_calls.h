// A terminal edition's shell, called as the application's own page calls
// it, with the output that reached each window gathered by session.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "config/build_settings.h"
#include "support/shell_calls.h"
#include "terminal/pty_table.h"
#include "terminal/terminal_commands.h"

namespace kovel::terminal::testing {

using nlohmann::json;
using namespace std::chrono_literals;

// Polls until `done` holds or the time is up; answers whether it held.
template <class Done>
bool eventually(Done done, std::chrono::milliseconds limit = 5000ms) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class TerminalCalls {
 public:
  TerminalCalls() : calls_({terminal_commands()}) {
    calls_.shell().states().manage(make_pty_table(calls_.shell().access()));
    (void)calls_.backend().navigate("main", std::string(config::start_url));
  }
  // Ends every session it started and waits for their ends, so that no test
  // leaves shells behind for the next to count.
  ~TerminalCalls() {
    for (const std::uint32_t id : spawned_) (void)call("pty_kill", {{"id", id}});
    (void)eventually([&] {
      auto held = table()->lock("busy");
      if (!held) return true;
      (*held)->collect_ended();
      return (*held)->ending.empty();
    });
  }

  json call(const std::string& command, json args = json::object(), std::string window = "main") {
    json answer = calls_.call(command, args, std::move(window));
    if (command == "pty_spawn" && answer.contains("id")) spawned_.push_back(answer["id"].get<std::uint32_t>());
    return answer;
  }
  // A /bin/sh session unless args name another shell; 0 when it fails.
  std::uint32_t spawn(json args = json::object()) {
    if (!args.contains("shell")) args["shell"] = "/bin/sh";
    const json answer = call("pty_spawn", std::move(args));
    return answer.contains("id") ? answer["id"].get<std::uint32_t>() : 0;
  }
  json write(std::uint32_t id, const std::string& data) { return call("pty_write", {{"id", id}, {"data", data}}); }

  // The text of every "pty-data" of the session that reached the window.
  std::string output(std::uint32_t id, std::string_view window = "main") {
    std::string text;
    for (const auto& event : calls_.backend().events())
      if (event.name == "pty-data" && event.window == window && event.payload["id"] == id)
        text += event.payload["data"].get<std::string>();
    return text;
  }
  std::size_t count(std::string_view name, std::uint32_t id, std::string_view window = "main") {
    std::size_t found = 0;
    for (const auto& event : calls_.backend().events())
      found += event.name == name && event.window == window && event.payload["id"] == id;
    return found;
  }
  bool wait_for_output(std::uint32_t id, const std::string& text, std::chrono::milliseconds limit = 5000ms) {
    return eventually([&] { return output(id).find(text) != std::string::npos; }, limit);
  }
  bool wait_for_exit(std::uint32_t id, std::chrono::milliseconds limit = 5000ms) {
    return eventually([&] { return count("pty-exit", id) > 0; }, limit);
  }
  // Runs a command in the session's shell and answers what it printed; the
  // typed line splits the marker, so that its echo never matches.
  std::string run(std::uint32_t id, const std::string& command, std::chrono::milliseconds limit = 5000ms) {
    const std::string number = std::to_string(++runs_);
    const std::string start = "<M" + number + ":";
    (void)write(id, "echo \"<M\"\"" + number + ":$(" + command + ")>\"\n");
    std::string answer = "(no answer)";
    (void)eventually(
        [&] {
          const std::string text = output(id);
          const std::size_t begin = text.find(start);
          const std::size_t end = begin == std::string::npos ? begin : text.find('>', begin);
          if (end == std::string::npos) return false;
          answer = text.substr(begin + start.size(), end - begin - start.size());
          return true;
        },
        limit);
    return answer;
  }

  kovel::testing::TestBackend& backend() { return calls_.backend(); }
  std::shared_ptr<shell::Guarded<PtyTable>> table() { return calls_.shell().states().find<PtyTable>(); }

 private:
  kovel::testing::ShellCalls calls_;
  int runs_ = 0;
  std::vector<std::uint32_t> spawned_;
};

}  // namespace kovel::terminal::testing
