// Threads that run queued tasks. A thread is started only when a task
// arrives while every thread is busy, up to the pool's maximum.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/task.h"

namespace kovel::shell {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t max_threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Lets running tasks finish and drops those still waiting.
  ~WorkerPool();

  // False once the pool is shutting down; the task is then dropped.
  bool submit(Task task);

 private:
  void work();

  const std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace kovel::shell
