#include "platform/pseudo_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <fmt/format.h>

#include "platform/pidfd.h"
#include "util/os_error.h"

namespace kovel::platform {
namespace {

Error create_failure(int code) { return error("failed to create psuedo console: " + os_error_text(code)); }

// Descriptors the child moves onto 0-2 or keeps until exec must not be
// among 0-2 themselves, or one would be overwritten by another.
Result<UniqueFd> above_standard_streams(UniqueFd fd) {
  if (fd.get() > STDERR_FILENO) return fd;
  const int moved = fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return os_failure(errno);
  return UniqueFd(moved);
}

winsize window_size(TerminalSize size) {
  winsize window{};
  window.ws_col = size.columns;
  window.ws_row = size.rows;
  return window;
}

// The argv and environment as exec takes them, made before fork: the child
// of a threaded program may only make async-signal-safe calls.
class ExecVectors {
 public:
  explicit ExecVectors(const TerminalCommand& command) {
    for (const std::string& argument : command.arguments) arguments_.push_back(const_cast<char*>(argument.c_str()));
    arguments_.push_back(nullptr);
    for (const std::string& variable : command.environment) environment_.push_back(const_cast<char*>(variable.c_str()));
    environment_.push_back(nullptr);
  }
  char* const* arguments() const { return arguments_.data(); }
  char* const* environment() const { return environment_.data(); }

 private:
  std::vector<char*> arguments_;
  std::vector<char*> environment_;
};

// The child's side of the start: only async-signal-safe calls. A failure
// reports its errno through the report pipe, whose write end exec closes.
[[noreturn]] void become_terminal_program(int program_side, int report, const TerminalCommand& command,
                                          const ExecVectors& vectors) {
  const auto fail = [report] {
    const int code = errno;
    (void)!write(report, &code, sizeof code);
    _exit(127);
  };
  if (setsid() < 0) fail();
  if (ioctl(program_side, TIOCSCTTY, 0) < 0) fail();
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (dup2(program_side, stream) < 0) fail();
  }
  // Everything of ours from 3 on goes, but the report pipe, which exec closes.
  if (report > STDERR_FILENO + 1 && syscall(SYS_close_range, STDERR_FILENO + 1, report - 1, 0) < 0) fail();
  if (syscall(SYS_close_range, report + 1, UINT_MAX, 0) < 0) fail();

  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) (void)sigaction(signal, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  if (sigprocmask(SIG_SETMASK, &none, nullptr) < 0) fail();

  if (chdir(command.directory.c_str()) < 0) fail();
  execve(command.program.c_str(), vectors.arguments(), vectors.environment());
  fail();
  _exit(127);
}

// The errno the child reported before exec, or 0 once exec has closed the pipe.
int start_report(int report) {
  int code = 0;
  for (;;) {
    const ssize_t count = read(report, &code, sizeof code);
    if (count >= 0) return count == static_cast<ssize_t>(sizeof code) ? code : 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

Result<PseudoTerminal> PseudoTerminal::open(TerminalSize size) {
  UniqueFd controlling(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!controlling) return create_failure(errno);
  if (grantpt(controlling.get()) != 0 || unlockpt(controlling.get()) != 0) return create_failure(errno);
  char name[PATH_MAX];
  if (const int failure = ptsname_r(controlling.get(), name, sizeof name)) return create_failure(failure);
  const int flags = fcntl(controlling.get(), F_GETFL);
  if (flags < 0 || fcntl(controlling.get(), F_SETFL, flags | O_NONBLOCK) < 0) return create_failure(errno);

  UniqueFd program_side(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!program_side) return create_failure(errno);
  const winsize window = window_size(size);
  if (ioctl(program_side.get(), TIOCSWINSZ, &window) < 0) return create_failure(errno);
  termios modes{};
  if (tcgetattr(program_side.get(), &modes) < 0) return create_failure(errno);
  modes.c_iflag |= IUTF8;
  if (tcsetattr(program_side.get(), TCSANOW, &modes) < 0) return create_failure(errno);

  auto moved = above_standard_streams(std::move(program_side));
  if (!moved) return create_failure(errno);
  return PseudoTerminal(std::move(controlling), std::move(moved).value());
}

Result<SessionLeader> PseudoTerminal::start(const TerminalCommand& command) {
  const auto failure = [&](int code) {
    return error(fmt::format("execve `{}` in `{}`: {}", command.program, command.directory, os_error_text(code)));
  };
  // Whatever happens, the child alone may hold the program side afterwards.
  UniqueFd program_side = std::move(program_side_);
  if (!program_side) return failure(EBADF);
  if (!command.program.starts_with('/')) return failure(ENOENT);

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return failure(errno);
  UniqueFd report_read(ends[0]);
  auto report_write = above_standard_streams(UniqueFd(ends[1]));
  if (!report_write) return failure(errno);

  const ExecVectors vectors(command);
  const pid_t pid = fork();
  if (pid < 0) return failure(errno);
  if (pid == 0) become_terminal_program(program_side.get(), report_write->get(), command, vectors);

  report_write->reset();
  program_side.reset();
  UniqueFd pidfd(open_pidfd(pid));
  const int pidfd_failure = pidfd ? 0 : errno;
  if (const int code = start_report(report_read.get())) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return failure(code);
  }
  if (pidfd_failure != 0) {
    // Unreaped, the pid is still ours to signal.
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return failure(pidfd_failure);
  }
  return SessionLeader(pid, std::move(pidfd));
}

Result<void> PseudoTerminal::resize(TerminalSize size) const {
  const winsize window = window_size(size);
  if (ioctl(controlling_.get(), TIOCSWINSZ, &window) < 0)
    return error(fmt::format("failed to resize console to {}x{}: {}", size.columns, size.rows, os_error_text(errno)));
  return {};
}

}  // namespace kovel::platform
