/*
 * Runs outside programs with their standard streams tied to pipes and collects what they write.
 * Both entry points open the pipes, hand the child's ends to spawn and then close their own copies
 * of the write ends, so that end of file arrives once the child is done with a stream. run_to_end
 * polls both outputs until they close or time runs out, then reaps the child. BackgroundProcess
 * keeps the pid and one read end instead, gives out lines on request and stops the child in its
 * destructor.
 */
#include "signin/child_process.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

namespace kovel::signin_test {
namespace {

using testing::environment_with;
using testing::pointers_to;

using Clock = std::chrono::steady_clock;

// Owns both ends of a pipe. -1 marks an end that is closed or handed on, so closing twice does
// nothing and an early return leaks no descriptor.
struct Pipe {
  int read = -1;
  int write = -1;
  Result<void> open() {
    int ends[2];
    // Close-on-exec keeps these ends out of the child; the copies that adddup2 makes lose the flag
    // and stay open there as its streams.
    if (::pipe2(ends, O_CLOEXEC) != 0) return error(std::strerror(errno));
    read = ends[0];
    write = ends[1];
    return {};
  }
  void close_read() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
  ~Pipe() {
    close_read();
    close_write();
  }
};

// `streams[i]` becomes descriptor `targets[i]` in the child.
Result<pid_t> spawn(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                    const std::vector<std::pair<int, int>>& streams) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const auto& [from, to] : streams) posix_spawn_file_actions_adddup2(&actions, from, to);
  std::vector<std::string> words = argv;
  std::vector<std::string> env = environment_with(environment);
  auto word_pointers = pointers_to(words);
  auto env_pointers = pointers_to(env);
  pid_t pid = -1;
  const int spawned =
      ::posix_spawnp(&pid, words[0].c_str(), &actions, nullptr, word_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (spawned != 0) return error(fmt::format("{}: cannot start: {}", argv[0], std::strerror(spawned)));
  return pid;
}

// exit(3) gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

Result<Finished> run_to_end(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                            std::chrono::milliseconds timeout) {
  Pipe input, out, err;
  for (Pipe* pipe : {&input, &out, &err}) {
    if (auto opened = pipe->open(); !opened) return error(opened.error());
  }
  input.close_write();
  auto pid = spawn(argv, environment, {{input.read, 0}, {out.write, 1}, {err.write, 2}});
  if (!pid) return error(pid.error());
  // While this process held a write end, read would never return 0 and the loop below would run
  // into its deadline.
  out.close_write();
  err.close_write();

  Finished finished{0, {}, {}};
  std::array<pollfd, 2> fds{pollfd{out.read, POLLIN, 0}, pollfd{err.read, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&finished.out, &finished.err};
  const auto deadline = Clock::now() + timeout;
  for (int open = 2; open > 0;) {
    // Worked out anew on each turn, so a program that keeps writing cannot stretch the timeout.
    // Less than 1 ms is cut to 0 and counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      ::kill(*pid, SIGKILL);
      ::waitpid(*pid, nullptr, 0);
      return error(fmt::format("{} still ran after {} ms", argv[0], timeout.count()));
    }
    if (::poll(fds.data(), fds.size(), static_cast<int>(left)) < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // poll skips negative descriptors, so the finished stream keeps its slot, in step with
        // sinks, while the other one is still served.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(*pid, &status, 0);
  finished.exit_code = exit_code_of(status);
  return finished;
}

Result<std::unique_ptr<BackgroundProcess>> BackgroundProcess::start(const std::vector<std::string>& argv,
                                                                    const EnvironmentChanges& environment,
                                                                    const std::string& input) {
  Pipe in, out;
  for (Pipe* pipe : {&in, &out}) {
    if (auto opened = pipe->open(); !opened) return error(opened.error());
  }
  auto pid = spawn(argv, environment, {{in.read, 0}, {out.write, 1}});
  if (!pid) return error(pid.error());
  in.close_read();
  out.close_write();
  // Small enough for the pipe's buffer, so this never blocks.
  if (!input.empty() && ::write(in.write, input.data(), input.size()) < 0) {
    ::kill(*pid, SIGKILL);
    ::waitpid(*pid, nullptr, 0);
    return error(std::strerror(errno));
  }
  in.close_write();
  const int output = out.read;
  // The new object closes this end from now on; -1 stops the Pipe's destructor from doing so here.
  out.read = -1;
  return std::unique_ptr<BackgroundProcess>(new BackgroundProcess(*pid, output));
}

BackgroundProcess::BackgroundProcess(pid_t pid, int output) : pid_(pid), output_(output) {}

BackgroundProcess::~BackgroundProcess() {
  ::kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  // 0 means the child still runs. Once waitpid has reaped it the loop ends, and the pid is not
  // signalled again.
  while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(output_);
}

std::optional<std::string> BackgroundProcess::read_line(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    // One read can bring several lines or part of one: after "a\nb" this returns "a", and "b"
    // stays in pending_ until a later read completes it.
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd ready{output_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[1024];
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got == 0 || (got < 0 && errno != EINTR)) return std::nullopt;
    if (got > 0) pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace kovel::signin_test
