#include "terminal/pty_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>

#include "terminal/output_text.h"
#include "util/os_error.h"

namespace kovel::terminal {

using nlohmann::ordered_json;

// What wakes the output thread: new input to pass on, a page that has run
// an event, the end of the session. Deliveries may come after the session
// has gone, so they hold this, not the session.
struct PtySession::Wakeup {
  explicit Wakeup(platform::UniqueFd fd) : event(std::move(fd)) {}

  static Result<std::shared_ptr<Wakeup>> create() {
    platform::UniqueFd fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!fd) return os_failure(errno);
    return std::make_shared<Wakeup>(std::move(fd));
  }
  void wake() const {
    const std::uint64_t one = 1;
    (void)!::write(event.get(), &one, sizeof one);
  }
  void drain() const {
    std::uint64_t count = 0;
    (void)!::read(event.get(), &count, sizeof count);
  }

  platform::UniqueFd event;
  std::atomic<int> in_flight = 0;
};

namespace {

// What the terminal took of the bytes without waiting: up to a full buffer
// (EAGAIN), or the failure's errno, 0 for a write that took nothing.
struct Written {
  std::size_t count = 0;
  std::optional<int> failure;
};

Written write_now(int fd, std::string_view bytes) {
  Written written;
  while (written.count < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written.count, bytes.size() - written.count);
    if (count > 0) {
      written.count += static_cast<std::size_t>(count);
    } else if (count == 0) {
      written.failure = 0;
      return written;
    } else if (errno != EINTR) {
      if (errno != EAGAIN) written.failure = errno;
      return written;
    }
  }
  return written;
}

constexpr auto hang_up_grace = std::chrono::seconds(2);
constexpr int ending_poll_ms = 50;
// How often a shell that ended before the rest of its session is looked at
// again, so that it is collected once they are gone.
constexpr int left_leader_poll_ms = 500;

}  // namespace

PtySession::PtySession(std::uint32_t id, platform::PseudoTerminal terminal, platform::SessionLeader leader,
                       OutputTarget output, std::shared_ptr<Wakeup> wakeup)
    : id_(id),
      terminal_(std::move(terminal)),
      leader_(std::move(leader)),
      output_(std::move(output)),
      wakeup_(std::move(wakeup)) {}

Result<std::unique_ptr<PtySession>> PtySession::start(std::uint32_t id, platform::PseudoTerminal terminal,
                                                      platform::SessionLeader leader, OutputTarget output) {
  auto wakeup = Wakeup::create();
  if (!wakeup) {
    leader.end_now();
    return error(wakeup.error());
  }
  std::unique_ptr<PtySession> session(
      new PtySession(id, std::move(terminal), std::move(leader), std::move(output), std::move(wakeup).value()));
  try {
    session->thread_ = std::thread(&PtySession::run, session.get());
  } catch (const std::system_error& failure) {
    session->leader_.end_now();
    return error("failed to start the terminal's output thread: " + os_error_text(failure.code().value()));
  }
  return session;
}

PtySession::~PtySession() {
  stopping_ = true;
  wakeup_->wake();
  if (thread_.joinable()) thread_.join();
}

Result<void> PtySession::write(std::string_view data) {
  std::lock_guard hold(input_mutex_);
  if (input_.size() + data.size() > input_queue_limit)
    return error("the terminal's input is full: its program is not reading");
  if (!input_.empty()) {
    input_.append(data);
    wakeup_->wake();
    return {};
  }
  const Written written = write_now(terminal_.controlling_side(), data);
  if (written.failure == 0) return error("failed to write whole buffer");
  if (written.failure) return os_failure(*written.failure);
  if (written.count < data.size()) {
    input_.assign(data.substr(written.count));
    wakeup_->wake();
  }
  return {};
}

void PtySession::end() {
  ending_ = true;
  wakeup_->wake();
}

void PtySession::run() {
  serve();
  if (ending_ && !stopping_) end_processes();
  finished_ = true;
}

void PtySession::serve() {
  std::string pending;
  std::string buffer(read_size, '\0');
  bool output_open = true;
  bool leader_ended = false;
  while (!stopping_ && !ending_) {
    // An ended shell's pidfd stays readable: then its session is looked at now and then.
    const bool leader_left = leader_ended && !leader_.reaped();
    const bool reading = output_open && wakeup_->in_flight < events_in_flight_limit;
    const bool writing = output_open && has_input();
    pollfd watched[] = {
        {wakeup_->event.get(), POLLIN, 0}, {leader_ended ? -1 : leader_.pidfd(), POLLIN, 0}, {-1, 0, 0}};
    if (reading || writing)
      watched[2] = {terminal_.controlling_side(), static_cast<short>((reading ? POLLIN : 0) | (writing ? POLLOUT : 0)),
                    0};
    const int ready = poll(watched, std::size(watched), leader_left ? left_leader_poll_ms : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      if (output_open) finish_output(pending);  // the page must not wait for output that cannot come
      return;
    }
    if (watched[0].revents) wakeup_->drain();
    if (watched[1].revents || (leader_left && ready == 0)) {
      // A shell that has ended with programs of its session still running
      // is collected when the session ends, so that they are still found.
      (void)leader_.reap_if_alone();
      leader_ended = true;
    }
    if (watched[2].revents & POLLOUT) drain_input();
    if ((watched[2].revents & (POLLIN | POLLHUP | POLLERR)) && !read_output(pending, buffer)) {
      finish_output(pending);
      output_open = false;
      std::lock_guard hold(input_mutex_);
      input_.clear();  // nothing reads the terminal any more
    }
  }
}

bool PtySession::read_output(std::string& pending, std::string& buffer) {
  // The terminal hands out a few KiB a read: what it has now, up to a whole
  // buffer, goes out as one event.
  std::size_t filled = 0;
  bool open = true;
  while (filled < buffer.size()) {
    const ssize_t count = ::read(terminal_.controlling_side(), buffer.data() + filled, buffer.size() - filled);
    if (count > 0) {
      filled += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    // Linux answers EIO once every program has closed the terminal.
    open = count < 0 && errno == EAGAIN;
    break;
  }
  if (filled == 0) return open;
  pending.append(buffer.data(), filled);
  OutputPiece piece = complete_text(pending);
  pending.erase(0, pending.size() - piece.held_back);
  send("pty-data", ordered_json{{"data", std::move(piece.text)}, {"id", id_}});
  return open;
}

void PtySession::finish_output(std::string& pending) {
  if (!pending.empty()) send("pty-data", ordered_json{{"data", final_text(pending)}, {"id", id_}});
  pending.clear();
  send("pty-exit", ordered_json{{"id", id_}});
  exit_sent_ = true;
}

void PtySession::end_processes() {
  if (!exit_sent_) send("pty-exit", ordered_json{{"id", id_}});
  exit_sent_ = true;
  leader_.signal_session(SIGHUP);
  leader_.signal_session(SIGCONT);  // a stopped job acts on its hang-up only once it runs
  std::string discarded(read_size, '\0');
  bool output_open = true;
  const auto deadline = std::chrono::steady_clock::now() + hang_up_grace;
  while (!stopping_ && std::chrono::steady_clock::now() < deadline && leader_.session_has_members()) {
    // Read on, so that a program writing while it ends does not stall on a full terminal.
    pollfd watched[] = {{wakeup_->event.get(), POLLIN, 0},
                        {output_open ? terminal_.controlling_side() : -1, POLLIN, 0}};
    if (poll(watched, std::size(watched), ending_poll_ms) < 0 && errno != EINTR) break;
    if (watched[0].revents) wakeup_->drain();
    if (watched[1].revents) {
      const ssize_t count = ::read(terminal_.controlling_side(), discarded.data(), discarded.size());
      if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) output_open = false;
    }
  }
  if (!stopping_) leader_.end_now();
}

void PtySession::drain_input() {
  std::lock_guard hold(input_mutex_);
  const Written written = write_now(terminal_.controlling_side(), input_);
  if (written.failure) {
    input_.clear();  // the terminal is gone: what is left can go nowhere
    return;
  }
  input_.erase(0, written.count);
}

bool PtySession::has_input() {
  std::lock_guard hold(input_mutex_);
  return !input_.empty();
}

void PtySession::send(std::string_view event, const ordered_json& payload) {
  ++wakeup_->in_flight;
  shell::Task delivered([wakeup = wakeup_] {
    --wakeup->in_flight;
    wakeup->wake();
  });
  if (!output_.app.backend().emit_to_admitted_pages(event, payload, output_.pages, std::move(delivered)))
    --wakeup_->in_flight;
}

}  // namespace kovel::terminal
