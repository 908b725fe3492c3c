/*
 * Drives AsyncRuntime with short jobs and checks what comes back to the caller, to stderr and to
 * the objects a job owns. Values and failures return through run_blocking as a Result, while
 * spawned tasks report through atomics and promises that the test threads wait on. Those promises
 * also fix the order of events, so a test knows that a job has started or a thread is free before
 * it looks. Captured objects with destructors show when the runtime lets go of a task, be it run,
 * failed or dropped.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "shell/async_runtime.h"
#include "shell/reply.h"

namespace kovel::shell {
namespace {

TEST(AsyncRuntime, GivesABlockingJobsValueOrItsFailure) {
  AsyncRuntime runtime(2, 4);
  const Result<int> value = runtime.run_blocking([] { return 7; });
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 7);

  // The lambda needs its explicit int because it has no return statement to deduce one from. The
  // exception's text ends up behind a fixed prefix in the error.
  const Result<int> failed = runtime.run_blocking([]() -> int { throw std::runtime_error("disk gone"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "blocking task failed: disk gone");

  // A job that itself returns a Result is not wrapped a second time: its own error arrives as it
  // stands, without the prefix a thrown exception gets.
  const Result<std::string> flattened = runtime.run_blocking([]() -> Result<std::string> { return error("no"); });
  ASSERT_FALSE(flattened);
  EXPECT_EQ(flattened.error(), "no");

  EXPECT_TRUE(runtime.run_blocking([] {}));
}

TEST(AsyncRuntime, RunsManyBlockingWaitsAtOnce) {
  AsyncRuntime runtime(2, 16);
  std::atomic<int> waiting = 0;
  std::promise<void> release;
  // A shared future, since several jobs wait on the one release and a plain future is meant for a
  // single waiter.
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> done = 0;
  for (int i = 0; i < 8; ++i)
    runtime.spawn("waiter", [&] {
      const auto waited = runtime.run_blocking([&] {
        ++waiting;
        released.wait();
      });
      done += waited.ok();
    });
  // Two task threads, yet all eight jobs wait at once on the blocking pool.
  while (waiting < 2) std::this_thread::yield();
  release.set_value();
  while (done < 8) std::this_thread::yield();
  EXPECT_EQ(done, 8);
}

TEST(AsyncRuntime, DropsWaitingTasksWhenItShutsDown) {
  std::atomic<int> ran = 0;
  // Counts a task's release exactly once. Moving hands the pointer on and leaves null behind, so
  // the empty shells left by moves into and inside the queue count nothing.
  struct Witness {
    std::atomic<int>* dropped;
    Witness(std::atomic<int>* d) : dropped(d) {}
    Witness(Witness&& other) noexcept : dropped(std::exchange(other.dropped, nullptr)) {}
    ~Witness() {
      if (dropped) ++*dropped;
    }
  };
  std::atomic<int> released = 0;
  {
    // The runtime lives in an inner block so that its destructor has finished before the counters,
    // declared outside, are read.
    AsyncRuntime runtime(1, 1);
    std::promise<void> started;
    std::promise<void> finish;
    auto finish_future = finish.get_future();
    runtime.spawn("holder", [&, f = std::move(finish_future)]() mutable {
      started.set_value();
      f.wait();
      ++ran;
    });
    // Only once the holder occupies the single task thread are the witnesses spawned, so all three
    // queue up behind it.
    started.get_future().wait();
    for (int i = 0; i < 3; ++i) runtime.spawn("witness", [&ran, w = Witness(&released)] { ++ran; });
    finish.set_value();
  }
  // Run or dropped, every task let go of what it held (a call's reply rejects then).
  EXPECT_EQ(released, 3);
  // The holder had started, so it counts for one. How many witnesses still ran depends on timing,
  // hence no exact number.
  EXPECT_GE(ran, 1);
}

TEST(AsyncRuntime, ATaskThatThrowsIsLoggedUnderItsNameAndItsThreadGoesOn) {
  using Spawn = bool (AsyncRuntime::*)(std::string_view, Task);
  struct Case {
    const char* pool;
    Spawn spawn;
    void (*fault)();
    std::string logged;
  };
  const Case cases[] = {
      {"tasks", &AsyncRuntime::spawn, [] { throw std::runtime_error("disk gone"); },
       "worker pool: task faulty failed: disk gone\n"},
      {"tasks", &AsyncRuntime::spawn, [] { throw 7; }, "worker pool: task faulty failed\n"},
      {"blocking", &AsyncRuntime::spawn_blocking, [] { throw std::logic_error("no such window"); },
       "worker pool: task faulty failed: no such window\n"},
      {"blocking", &AsyncRuntime::spawn_blocking, [] { throw std::string("bare"); },
       "worker pool: task faulty failed\n"},
  };
  // One thread each, so that the task after the fault runs on the same thread.
  AsyncRuntime runtime(1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pool) + " " + c.logged);
    std::vector<Answer> answers;
    std::mutex answering;
    Reply reply([&](Answer answer) {
      std::lock_guard hold(answering);
      answers.push_back(std::move(answer));
    });
    ::testing::internal::CaptureStderr();
    // The body never touches the reply. The task merely owns it, so the answer checked below comes
    // from the reply being destroyed unanswered along with the task.
    ASSERT_TRUE((runtime.*c.spawn)("faulty", [fault = c.fault, reply = std::move(reply)] { fault(); }));
    std::promise<void> next;
    ASSERT_TRUE((runtime.*c.spawn)("next", [&next] { next.set_value(); }));
    ASSERT_EQ(next.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the thread went on with the next task";
    // Reading the capture waits until the next task has run: on a single thread that proves the
    // faulty one was logged and destroyed before.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.logged);
    std::lock_guard hold(answering);
    ASSERT_EQ(answers.size(), 1u) << "the call the task owned was answered once";
    EXPECT_FALSE(answers[0].ok);
    EXPECT_EQ(answers[0].value, unanswered_text);
  }
}

}  // namespace
}  // namespace kovel::shell
