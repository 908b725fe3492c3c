// Threads that run queued tasks. A thread is started only when a task
// arrives while every thread is busy, up to the pool's maximum.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string_view>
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

  // False once the pool is shutting down; the task is then dropped. A task
  // that throws is logged under its name, which must outlive it (a literal,
  // a command table's name), and released: a call it owns then rejects. Its
  // thread goes on with the next task.
  bool submit(std::string_view name, Task task);

 private:
  struct Queued {
    std::string_view name;
    Task task;
  };
  void work();

  const std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Queued> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace kovel::shell
