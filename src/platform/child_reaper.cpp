#include "platform/child_reaper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>

#include "platform/pidfd.h"

namespace kovel::platform {
namespace {

// How often a child without a pidfd is looked at.
constexpr int poll_without_pidfd_ms = 250;

bool has_ended(pid_t pid) {
  int status = 0;
  pid_t answer;
  do {
    answer = waitpid(pid, &status, WNOHANG);
  } while (answer < 0 && errno == EINTR);
  // ECHILD: someone else reaped it, which ends our watch as well.
  return answer == pid || (answer < 0 && errno == ECHILD);
}

}  // namespace

ChildReaper& ChildReaper::instance() {
  static ChildReaper reaper;
  return reaper;
}

ChildReaper::ChildReaper() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), thread_(&ChildReaper::run, this) {}

ChildReaper::~ChildReaper() {
  {
    std::lock_guard hold(mutex_);
    stopping_ = true;
  }
  const std::uint64_t one = 1;
  (void)!write(wake_.get(), &one, sizeof one);
  thread_.join();
}

void ChildReaper::adopt(pid_t pid) {
  {
    std::lock_guard hold(mutex_);
    children_.push_back({pid, UniqueFd(open_pidfd(pid))});
  }
  const std::uint64_t one = 1;
  (void)!write(wake_.get(), &one, sizeof one);
}

std::size_t ChildReaper::waiting() const {
  std::lock_guard hold(mutex_);
  return children_.size();
}

bool ChildReaper::reap_ended() {
  std::lock_guard hold(mutex_);
  std::erase_if(children_, [](const Child& child) { return has_ended(child.pid); });
  for (const Child& child : children_)
    if (!child.pidfd) return true;
  return false;
}

void ChildReaper::run() {
  std::vector<pollfd> watched;
  for (;;) {
    const bool some_without_pidfd = reap_ended();
    watched.assign(1, {wake_.get(), POLLIN, 0});
    {
      std::lock_guard hold(mutex_);
      if (stopping_) return;
      for (const Child& child : children_)
        if (child.pidfd) watched.push_back({child.pidfd.get(), POLLIN, 0});
    }
    const int timeout = some_without_pidfd ? poll_without_pidfd_ms : -1;
    if (poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR) return;
    if (watched[0].revents != 0) {
      std::uint64_t count = 0;
      (void)!read(wake_.get(), &count, sizeof count);
    }
  }
}

}  // namespace kovel::platform
