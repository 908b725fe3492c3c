// Runs asynchronous commands: a small pool of task threads, and a larger
// blocking pool for the waits those tasks make (files, network, programs).
#pragma once

#include <exception>
#include <future>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "shell/worker_pool.h"
#include "util/result.h"

namespace kovel::shell {

namespace detail {
template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};

// A job that answers Result<T> stays Result<T>; any other T becomes Result<T>.
template <class T>
using BlockingResult = std::conditional_t<IsResult<T>::value, T, Result<T>>;
}  // namespace detail

class AsyncRuntime {
 public:
  AsyncRuntime(std::size_t task_threads, std::size_t blocking_threads)
      : blocking_(blocking_threads), tasks_(task_threads) {}

  // False when the runtime is shutting down; the task is dropped. The name,
  // which outlives the task, is what a task that throws is logged under.
  bool spawn(std::string_view name, Task task) { return tasks_.submit(name, std::move(task)); }
  // The same, for work that waits (files, network, programs), on the blocking pool.
  bool spawn_blocking(std::string_view name, Task task) { return blocking_.submit(name, std::move(task)); }

  // Runs job on the blocking pool and waits for it. A job that throws, or
  // that the runtime drops while shutting down, gives a failure.
  template <class F>
  auto run_blocking(F job) -> detail::BlockingResult<std::invoke_result_t<F&>> {
    using Value = std::invoke_result_t<F&>;
    using Answer = detail::BlockingResult<Value>;
    std::promise<Answer> promise;
    std::future<Answer> answer = promise.get_future();
    const bool queued =
        blocking_.submit("blocking job", [job = std::move(job), promise = std::move(promise)]() mutable {
          try {
            if constexpr (std::is_void_v<Value>) {
              job();
              promise.set_value(Answer());
            } else {
              promise.set_value(Answer(job()));
            }
          } catch (const std::exception& failure) {
            promise.set_value(error(fmt::format("blocking task failed: {}", failure.what())));
          } catch (...) {
            promise.set_value(error("blocking task failed"));
          }
        });
    if (!queued) return error("blocking task cancelled: the runtime is shutting down");
    try {
      return answer.get();
    } catch (const std::future_error&) {  // dropped unrun: its promise was broken
      return error("blocking task cancelled: the runtime is shutting down");
    }
  }

 private:
  WorkerPool blocking_;  // destroyed last: tasks may still wait on it
  WorkerPool tasks_;
};

}  // namespace kovel::shell
