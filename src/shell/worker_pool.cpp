#include "shell/worker_pool.h"

#include <cstdio>
#include <exception>

namespace kovel::shell {
namespace {

// With fprintf, which never throws: the guard's own log cannot end the program.
void run_guarded(std::string_view name, Task& task) noexcept {
  const int length = static_cast<int>(name.size());
  try {
    task();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "worker pool: task %.*s failed: %s\n", length, name.data(), failure.what());
  } catch (...) {
    std::fprintf(stderr, "worker pool: task %.*s failed\n", length, name.data());
  }
}

}  // namespace

WorkerPool::WorkerPool(std::size_t max_threads) : max_threads_(max_threads == 0 ? 1 : max_threads) {}

WorkerPool::~WorkerPool() {
  std::deque<Queued> dropped;
  {
    std::lock_guard hold(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  // Dropped here, outside the lock: a task's destructor may answer its call.
}

bool WorkerPool::submit(std::string_view name, Task task) {
  {
    std::lock_guard hold(mutex_);
    if (stopping_) return false;
    queue_.push_back({name, std::move(task)});
    if (idle_ < queue_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { work(); });
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::work() {
  std::unique_lock hold(mutex_);
  while (true) {
    ++idle_;
    wake_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    Queued next = std::move(queue_.front());
    queue_.pop_front();
    hold.unlock();
    run_guarded(next.name, next.task);
    next.task = Task();  // release what the task owns before waiting again
    hold.lock();
  }
}

}  // namespace kovel::shell
