#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "util/os_error.h"

extern char** environ;

namespace kovel::platform {
namespace {

Error os_failure(int code) { return error(os_error_text(code)); }

class Descriptor {
 public:
  Descriptor() = default;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(); }

  int get() const { return fd_; }
  void reset(int fd) {
    close();
    fd_ = fd;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// What the child gets besides its argv: where its output goes, and a clean
// signal state (no inherited mask, SIGPIPE back to its default even when we
// ignore it).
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
  int prepare(Output output, int capture_fd) {
    if (output == Output::capture) note(posix_spawn_file_actions_adddup2(&actions_, capture_fd, STDOUT_FILENO));
    if (output == Output::discard)
      note(posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0));
    if (output != Output::inherit)
      note(posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0));
    note(posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1));

    sigset_t signals;
    sigemptyset(&signals);
    note(posix_spawnattr_setsigmask(&attributes_, &signals));
    sigaddset(&signals, SIGPIPE);
    note(posix_spawnattr_setsigdefault(&attributes_, &signals));
    note(posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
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

bool is_executable_file(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

// capture_fd is the pipe's write end when output is captured.
Result<pid_t> spawn(const std::vector<std::string>& argv, Output output, int capture_fd) {
  if (argv.empty()) return error(std::string(program_not_found));
  const std::optional<std::string> path = find_program(argv[0]);
  if (!path) return error(std::string(program_not_found));

  SpawnSettings settings;
  if (const int failure = settings.prepare(output, capture_fd)) return os_failure(failure);
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  pid_t pid = 0;
  const int failure =
      posix_spawn(&pid, path->c_str(), settings.actions(), settings.attributes(), arguments.data(), environ);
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

// Zero at the end of the stream, else the error code of the failed read.
int read_to_end(int fd, std::string& into) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count == 0) return 0;
    if (count > 0) {
      into.append(buffer, static_cast<std::size_t>(count));
      continue;
    }
    if (errno != EINTR) return errno;
  }
}

}  // namespace

std::optional<std::string> find_program(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return std::string(name);
  const char* search_path = std::getenv("PATH");
  // The C library's own search uses this list when PATH is unset.
  std::string_view directories = search_path ? search_path : "/bin:/usr/bin";
  for (;;) {
    const std::size_t colon = directories.find(':');
    const std::string_view directory = directories.substr(0, colon);
    std::string candidate(directory.empty() ? "." : directory);
    candidate.append("/").append(name);
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    directories.remove_prefix(colon + 1);
  }
}

Result<Finished> run_and_wait(const std::vector<std::string>& argv, Output output) {
  Descriptor read_end, write_end;
  if (output == Output::capture) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return os_failure(errno);
    read_end.reset(ends[0]);
    write_end.reset(ends[1]);
  }
  const Result<pid_t> pid = spawn(argv, output, write_end.get());
  // Only the child may hold the write end, or the read below never ends.
  write_end.close();
  if (!pid) return error(pid.error());

  std::string captured;
  // Read while it runs: a child that fills the pipe would otherwise wait on us forever.
  const int read_failure = output == Output::capture ? read_to_end(read_end.get(), captured) : 0;
  const Result<int> exit_code = wait_for(*pid);
  if (!exit_code) return error(exit_code.error());
  if (read_failure != 0) return os_failure(read_failure);
  return Finished{*exit_code, std::move(captured)};
}

Result<void> start_detached(const std::vector<std::string>& argv, Output output) {
  // Nobody reads a detached child's output, so capturing it means discarding it.
  const Result<pid_t> pid = spawn(argv, output == Output::capture ? Output::discard : output, -1);
  if (!pid) return error(pid.error());
  std::thread([child = *pid] { (void)wait_for(child); }).detach();
  return {};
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
