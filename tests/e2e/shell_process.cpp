#include "e2e/shell_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace kovel::e2e {

using testing::environment_with;
using testing::pointers_to;

Result<std::unique_ptr<ShellProcess>> ShellProcess::start(const std::string& binary,
                                                          const std::vector<std::string>& arguments,
                                                          const EnvironmentChanges& environment) {
  int error_pipe[2];
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) return error(std::strerror(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, error_pipe[1], 2);
  // Its own process group, so that a stop also reaches the web processes.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<std::string> argv{binary};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env = environment_with(environment);
  auto argv_pointers = pointers_to(argv);
  auto env_pointers = pointers_to(env);
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, binary.c_str(), &actions, &attributes, argv_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(error_pipe[1]);
  if (spawned != 0) {
    ::close(error_pipe[0]);
    return error(fmt::format("{}: cannot start: {}", binary, std::strerror(spawned)));
  }
  return std::unique_ptr<ShellProcess>(new ShellProcess(pid, error_pipe[0]));
}

ShellProcess::ShellProcess(pid_t pid, int error_reader)
    : pid_(pid), error_reader_(error_reader), reader_([this] { read_errors(); }) {}

long ShellProcess::peak_resident_kib() const {
  std::ifstream status(fmt::format("/proc/{}/status", pid_));
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

ShellProcess::~ShellProcess() {
  stop();
  reader_.join();
  ::close(error_reader_);
}

void ShellProcess::read_errors() {
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(error_reader_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      fmt::print(stderr, "shell| {}\n", line);
      std::lock_guard lock(mutex_);
      lines_.push_back(std::move(line));
      line_arrived_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
  if (!pending.empty()) lines_.push_back(pending);
  errors_closed_ = true;
  line_arrived_.notify_all();
}

std::optional<std::vector<std::string>> ShellProcess::wait_for_line(const std::regex& pattern,
                                                                    std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::size_t checked = 0;
  std::optional<std::vector<std::string>> groups;
  line_arrived_.wait_for(lock, timeout, [&] {
    for (; checked < lines_.size(); ++checked) {
      std::smatch match;
      if (!std::regex_match(lines_[checked], match, pattern)) continue;
      groups.emplace(match.begin(), match.end());
      return true;
    }
    return errors_closed_;
  });
  return groups;
}

std::vector<std::string> ShellProcess::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::optional<int> ShellProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    // Not reaped yet, so that its id cannot be reused while its group is
    // stopped: what it left behind in the group goes with it.
    siginfo_t info{};
    const int waited = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    if (waited == 0 && info.si_pid == pid_) {
      ::kill(-pid_, SIGKILL);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      status_ = status;
      break;
    }
    if (waited < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

int ShellProcess::stop(std::chrono::milliseconds grace) {
  if (status_) return *status_;
  ::kill(pid_, SIGTERM);
  if (!wait_for_exit(grace)) {
    ::kill(-pid_, SIGKILL);
    wait_for_exit(std::chrono::seconds(10));
  }
  return status_.value_or(-1);
}

}  // namespace kovel::e2e
