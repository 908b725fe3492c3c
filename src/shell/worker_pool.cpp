#include "shell/worker_pool.h"

namespace kovel::shell {

WorkerPool::WorkerPool(std::size_t max_threads) : max_threads_(max_threads == 0 ? 1 : max_threads) {}

WorkerPool::~WorkerPool() {
  std::deque<Task> dropped;
  {
    std::lock_guard hold(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  // Dropped here, outside the lock: a task's destructor may answer its call.
}

bool WorkerPool::submit(Task task) {
  {
    std::lock_guard hold(mutex_);
    if (stopping_) return false;
    queue_.push_back(std::move(task));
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
    Task task = std::move(queue_.front());
    queue_.pop_front();
    hold.unlock();
    task();
    task = Task();  // release what the task owns before waiting again
    hold.lock();
  }
}

}  // namespace kovel::shell
