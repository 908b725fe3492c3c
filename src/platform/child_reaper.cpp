#include "platform/child_reaper.h"

#include <sys/eventfd.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/pidfd.h"
#include "util/os_error.h"

namespace kovel::platform {
namespace {

// How often a child is looked at while the wait cannot watch its pidfd.
constexpr int poll_without_pidfd_ms = 250;

// The program's reaper; those it stands in for follow its stood_in_for_.
std::mutex reapers_mutex;
ChildReaper* program_reaper = nullptr;  // guarded by reapers_mutex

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

ChildReaper::ChildReaper(Waiter wait)
    : wait_(wait), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), thread_(&ChildReaper::run, this) {
  std::lock_guard hold(reapers_mutex);
  stood_in_for_ = std::exchange(program_reaper, this);
}

ChildReaper::~ChildReaper() {
  {
    std::lock_guard hold(reapers_mutex);
    for (ChildReaper** link = &program_reaper; *link; link = &(*link)->stood_in_for_) {
      if (*link == this) {
        *link = stood_in_for_;
        break;
      }
    }
  }
  {
    std::lock_guard hold(mutex_);
    stopping_ = true;
  }
  const std::uint64_t one = 1;
  (void)!write(wake_.get(), &one, sizeof one);
  thread_.join();
}

Result<void> ChildReaper::start_child(const std::function<Result<pid_t>()>& start) {
  std::lock_guard hold(reapers_mutex);
  if (!program_reaper) return error("no child reaper is running");
  const Result<pid_t> pid = start();
  if (!pid) return error(pid.error());
  program_reaper->adopt(*pid);
  return {};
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
  // After a failed wait the next watches the wake-up alone, for a while,
  // and the children are looked at on each round; should that fail too,
  // the while is slept out.
  bool watch_pidfds = true;
  bool failure_told = false;  // since the last wait that watched the pidfds
  for (;;) {
    const bool some_without_pidfd = reap_ended();
    watched.assign(1, {wake_.get(), POLLIN, 0});
    {
      std::lock_guard hold(mutex_);
      if (stopping_) return;
      if (watch_pidfds)
        for (const Child& child : children_)
          if (child.pidfd) watched.push_back({child.pidfd.get(), POLLIN, 0});
    }
    const bool whole = watch_pidfds;
    const int timeout = some_without_pidfd || !whole || !wake_ ? poll_without_pidfd_ms : -1;
    watch_pidfds = true;
    if (wait_(watched.data(), watched.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      // With fprintf, which never throws: a closed stderr cannot end the thread.
      if (!failure_told)
        std::fprintf(stderr, "child reaper: waiting for the children failed (%s); they are looked at every %d ms\n",
                     os_error_text(errno).c_str(), poll_without_pidfd_ms);
      failure_told = true;
      if (!whole) std::this_thread::sleep_for(std::chrono::milliseconds(poll_without_pidfd_ms));
      watch_pidfds = false;
      continue;
    }
    if (whole) failure_told = false;
    if (watched[0].revents != 0) {
      std::uint64_t count = 0;
      (void)!read(wake_.get(), &count, sizeof count);
    }
  }
}

}  // namespace kovel::platform
