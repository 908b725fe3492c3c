#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include <fmt/format.h>

#include "platform/child_environment.h"
#include "platform/child_reaper.h"
#include "platform/pidfd.h"
#include "platform/program_search.h"
#include "platform/unique_fd.h"
#include "util/os_error.h"
#include "util/utf8.h"

namespace kovel::platform {
namespace {

// The write ends of the pipes that captured streams go to; -1 when not captured.
struct CaptureEnds {
  int output = -1;
  int errors = -1;
};

// A detached child leaves our session, so that a signal to our process
// group (a terminal's Ctrl+C, a test ending us) does not reach it. A bounded
// child gets a process group of its own, so that it can be ended with
// everything it started.
enum class Lifetime { waited_for, detached, bounded };

// What the child gets besides its argv: an empty standard input (whatever
// ours is, a child never reads or steals from it), where its output goes, a
// clean signal state (no inherited mask, SIGPIPE back to its default even
// when we ignore it), and for a detached child a session of its own.
class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  // Zero, or the error code of the first setting that could not be made.
  int prepare(Output output, const CaptureEnds& capture, Lifetime lifetime) {
    note(posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
    if (output == Output::capture || output == Output::capture_both)
      note(posix_spawn_file_actions_adddup2(&actions_, capture.output, STDOUT_FILENO));
    if (output == Output::capture_both)
      note(posix_spawn_file_actions_adddup2(&actions_, capture.errors, STDERR_FILENO));
    if (output == Output::discard)
      note(posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0));
    if (output == Output::discard || output == Output::capture)
      note(posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0));
    note(posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1));

    sigset_t signals;
    sigemptyset(&signals);
    note(posix_spawnattr_setsigmask(&attributes_, &signals));
    sigaddset(&signals, SIGPIPE);
    note(posix_spawnattr_setsigdefault(&attributes_, &signals));
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (lifetime == Lifetime::detached) flags |= POSIX_SPAWN_SETSID;
    if (lifetime == Lifetime::bounded) {
      flags |= POSIX_SPAWN_SETPGROUP;
      note(posix_spawnattr_setpgroup(&attributes_, 0));
    }
    note(posix_spawnattr_setflags(&attributes_, flags));
    return failure_;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  void note(int code) {
    if (failure_ == 0) failure_ = code;
  }

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  int failure_ = 0;
};

Result<pid_t> spawn(const std::vector<std::string>& argv, Output output, const CaptureEnds& capture,
                    Lifetime lifetime) {
  if (argv.empty()) return error(std::string(program_not_found));
  const std::optional<std::string> path = find_program(argv[0]);
  if (!path) return error(std::string(program_not_found));

  SpawnSettings settings;
  if (const int failure = settings.prepare(output, capture, lifetime)) return os_failure(failure);
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  const std::vector<std::string> environment = child_environment();
  pid_t pid = 0;
  const int failure = posix_spawn(&pid, path->c_str(), settings.actions(), settings.attributes(), arguments.data(),
                                  environment_block(environment).data());
  if (failure != 0) return os_failure(failure);
  return pid;
}

Result<int> wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return os_failure(errno);
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

struct CaptureStream {
  int fd;  // the read end; -1 once its end has been read
  std::string* into;
};

// Reads every stream to its end, whichever has data first, so a child that
// fills one pipe while we wait on the other never stalls. Zero when all
// ended, else the error code of the failed read or poll.
int read_to_end(std::span<CaptureStream> streams) {
  char buffer[64 * 1024];
  std::vector<pollfd> watched;
  std::vector<CaptureStream*> open;
  for (;;) {
    watched.clear();
    open.clear();
    for (CaptureStream& stream : streams) {
      if (stream.fd < 0) continue;
      watched.push_back({stream.fd, POLLIN, 0});
      open.push_back(&stream);
    }
    if (watched.empty()) return 0;
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (watched[i].revents == 0) continue;
      const ssize_t count = read(open[i]->fd, buffer, sizeof buffer);
      if (count > 0)
        open[i]->into->append(buffer, static_cast<std::size_t>(count));
      else if (count == 0)
        open[i]->fd = -1;
      else if (errno != EINTR)
        return errno;
    }
  }
}

// A pipe whose read end we keep and whose write end goes to the child.
Result<void> open_pipe(UniqueFd& read_end, UniqueFd& write_end) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return os_failure(errno);
  read_end.reset(ends[0]);
  write_end.reset(ends[1]);
  return {};
}

// How reading a bounded child ended.
enum class Bound { finished, deadline, output_cap, failed };

// Reads both pipes of a bounded child while watching its pidfd, until the
// pipes have ended and the child has exited, the deadline has passed or the
// output has grown past its cap.
Bound read_within(std::span<CaptureStream> streams, int child, const CaptureLimits& limits) {
  const auto deadline = std::chrono::steady_clock::now() + limits.deadline;
  char buffer[64 * 1024];
  std::size_t total = 0;
  bool exited = false;
  for (;;) {
    std::vector<pollfd> watched;
    std::vector<CaptureStream*> open;
    for (CaptureStream& stream : streams) {
      if (stream.fd < 0) continue;
      watched.push_back({stream.fd, POLLIN, 0});
      open.push_back(&stream);
    }
    if (watched.empty() && exited) return Bound::finished;
    if (!exited) watched.push_back({child, POLLIN, 0});
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Bound::deadline;
    const int ready = poll(watched.data(), watched.size(), static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno != EINTR) return Bound::failed;
    if (ready <= 0) continue;
    for (std::size_t i = 0; i < open.size(); ++i) {
      if (watched[i].revents == 0) continue;
      const ssize_t count = read(open[i]->fd, buffer, sizeof buffer);
      if (count > 0) {
        total += static_cast<std::size_t>(count);
        if (total > limits.max_output) return Bound::output_cap;
        open[i]->into->append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        open[i]->fd = -1;
      }
    }
    if (!exited && watched.back().revents != 0) exited = true;
  }
}

}  // namespace

Result<Finished> run_and_wait(const std::vector<std::string>& argv, Output output) {
  UniqueFd output_read, output_write, errors_read, errors_write;
  const bool captures_output = output == Output::capture || output == Output::capture_both;
  if (captures_output) {
    if (auto opened = open_pipe(output_read, output_write); !opened) return error(opened.error());
  }
  if (output == Output::capture_both) {
    if (auto opened = open_pipe(errors_read, errors_write); !opened) return error(opened.error());
  }
  const Result<pid_t> pid = spawn(argv, output, {output_write.get(), errors_write.get()}, Lifetime::waited_for);
  // Only the child may hold the write ends, or the reads below never end.
  output_write.reset();
  errors_write.reset();
  if (!pid) return error(pid.error());

  Finished finished{0, {}, {}};
  CaptureStream streams[] = {{output_read.get(), &finished.output}, {errors_read.get(), &finished.errors}};
  // Read while it runs: a child that fills a pipe would otherwise wait on us forever.
  const int read_failure = read_to_end(streams);
  if (read_failure != 0) {
    // A child still writing must not block on pipes nobody reads any more.
    output_read.reset();
    errors_read.reset();
  }
  const Result<int> exit_code = wait_for(*pid);
  if (!exit_code) return error(exit_code.error());
  if (read_failure != 0) return os_failure(read_failure);
  finished.exit_code = *exit_code;
  return finished;
}

Result<Finished> run_bounded(const std::vector<std::string>& argv, const CaptureLimits& limits) {
  UniqueFd output_read, output_write, errors_read, errors_write;
  if (auto opened = open_pipe(output_read, output_write); !opened) return error(opened.error());
  if (auto opened = open_pipe(errors_read, errors_write); !opened) return error(opened.error());
  const Result<pid_t> pid =
      spawn(argv, Output::capture_both, {output_write.get(), errors_write.get()}, Lifetime::bounded);
  output_write.reset();
  errors_write.reset();
  if (!pid) return error(pid.error());

  const UniqueFd child(open_pidfd(*pid));
  const int watch_failure = child ? 0 : errno;
  Finished finished{0, {}, {}};
  CaptureStream streams[] = {{output_read.get(), &finished.output}, {errors_read.get(), &finished.errors}};
  const Bound bound = child ? read_within(streams, child.get(), limits) : Bound::failed;
  // Whatever it left running in its group (a hung child, a helper holding
  // the pipes) ends with it.
  kill(-*pid, SIGKILL);
  output_read.reset();
  errors_read.reset();
  const Result<int> exit_code = wait_for(*pid);
  if (!exit_code) return error(exit_code.error());
  if (watch_failure != 0) return os_failure(watch_failure);
  switch (bound) {
    case Bound::finished:
      finished.exit_code = *exit_code;
      return finished;
    case Bound::deadline:
      return error(fmt::format("{} did not finish within {} ms", argv[0], limits.deadline.count()));
    case Bound::output_cap:
      return error(fmt::format("{} wrote more than {} bytes of output", argv[0], limits.max_output));
    case Bound::failed:
      break;
  }
  return error(fmt::format("{} could not be watched to its end", argv[0]));
}

Result<std::string> run_hidden_capture(const std::vector<std::string>& argv, const CaptureLimits& limits) {
  const Result<Finished> finished = run_bounded(argv, limits);
  if (!finished) return error(finished.error());
  return utf8::replace_invalid(finished->output);
}

Result<void> start_detached(const std::vector<std::string>& argv, Output output) {
  // Nobody reads a detached child's output, so capturing it means discarding it.
  const bool captures = output == Output::capture || output == Output::capture_both;
  return ChildReaper::start_child(
      [&] { return spawn(argv, captures ? Output::discard : output, {}, Lifetime::detached); });
}

Result<std::string> own_executable_path() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return os_failure(errno);
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace kovel::platform
