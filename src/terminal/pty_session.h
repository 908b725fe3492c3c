// One running terminal session: its pseudo terminal, its shell, the input
// that waits for the terminal to take it, and the output thread. The thread
// owns the reading, the reaping and the ending of the session's processes;
// it sends "pty-data" and "pty-exit" and is joined when the session goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/pseudo_terminal.h"
#include "platform/session_leader.h"
#include "shell/app_handle.h"
#include "shell/backend.h"
#include "util/result.h"

namespace kovel::terminal {

// Input the terminal has not taken yet, per session; a write that does not
// fit is refused whole.
inline constexpr std::size_t input_queue_limit = std::size_t{1024} * 1024;
// "pty-data" events sent but not yet run by the pages; at the limit the
// thread stops reading, so the kernel's buffer holds the shell back.
inline constexpr int events_in_flight_limit = 4;
inline constexpr std::size_t read_size = 16384;

struct OutputTarget {
  shell::AppHandle app;
  shell::PageFilter pages;
};

class PtySession {
 public:
  // Starts the output thread. When it cannot start, the shell is ended and
  // collected before this fails.
  static Result<std::unique_ptr<PtySession>> start(std::uint32_t id, platform::PseudoTerminal terminal,
                                                   platform::SessionLeader leader, OutputTarget output);
  // Stops the output thread and waits for it; the terminal closes after.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Writes what the terminal takes now and leaves the rest to the output
  // thread; never waits for the program to read.
  Result<void> write(std::string_view data);
  Result<void> resize(platform::TerminalSize size) const { return terminal_.resize(size); }
  // Has the output thread hang up the session's processes, end those still
  // there after about 2 s, and finish; "pty-exit" goes out at once.
  void end();
  // The output thread has finished: the session may go.
  bool finished() const { return finished_; }

 private:
  struct Wakeup;
  PtySession(std::uint32_t id, platform::PseudoTerminal terminal, platform::SessionLeader leader, OutputTarget output,
             std::shared_ptr<Wakeup> wakeup);

  void run();
  void serve();
  void end_processes();
  bool read_output(std::string& pending, std::string& buffer);
  void finish_output(std::string& pending);
  void drain_input();
  bool has_input();
  void send(std::string_view event, const nlohmann::ordered_json& payload);

  const std::uint32_t id_;
  platform::PseudoTerminal terminal_;
  platform::SessionLeader leader_;  // the output thread's alone once it runs
  OutputTarget output_;
  std::shared_ptr<Wakeup> wakeup_;  // shared with the deliveries still out
  std::mutex input_mutex_;
  std::string input_;  // guarded by input_mutex_
  bool exit_sent_ = false;
  std::atomic<bool> ending_ = false;
  std::atomic<bool> stopping_ = false;
  std::atomic<bool> finished_ = false;
  std::thread thread_;
};

}  // namespace kovel::terminal
