// The rules every window backend shares, run on the in-process one: the
// label lookup and its errors, the order requests reach the main thread in,
// requests held back while browsing data is cleared, the window that ends
// the program, and timers.
#include <gtest/gtest.h>

#include <thread>

#include "support/test_backend.h"

namespace kovel::shell {
namespace {

using Requests = std::vector<std::string>;

class BackendRules : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so each test can count on window w
  // being open.
  void SetUp() override { ASSERT_TRUE(backend.create_window({.label = "w", .address = "https://a.example/"})); }

  testing::TestBackend backend;
};

TEST_F(BackendRules, EveryCallOnALabelWithoutAWindowSaysSo) {
  const nlohmann::json payload = nullptr;
  // Calls whose answer is a Result<void> share this table. The name beside each one only serves to
  // tell which call failed.
  const std::pair<const char*, std::function<Result<void>()>> calls[] = {
      {"window_op", [&] { return backend.window_op("ghost", WindowOp::show); }},
      {"set_inner_size",
       [&] {
         return backend.set_inner_size("ghost", {1, 1});
       }},
      {"navigate", [&] { return backend.navigate("ghost", "https://a.example/"); }},
      {"show_html", [&] { return backend.show_html("ghost", "<p>"); }},
      {"evaluate_script", [&] { return backend.evaluate_script("ghost", "1"); }},
      {"clear_browsing_data", [&] { return backend.clear_browsing_data("ghost", nullptr); }},
      {"toggle_maximized", [&] { return backend.toggle_maximized("ghost"); }},
      {"toggle_devtools", [&] { return backend.toggle_devtools("ghost"); }},
      {"emit_to_window", [&] { return backend.emit_to_window("ghost", "e", payload); }},
  };
  for (const auto& [name, call] : calls) {
    const Result<void> answered = call();
    ASSERT_FALSE(answered) << name;
    EXPECT_EQ(answered.error(), "no window labelled ghost") << name;
  }
  // These three answer with a value when they succeed, so their result types do not fit the table
  // above.
  EXPECT_EQ(backend.window_state("ghost", WindowStateParts::flags).error(), "no window labelled ghost");
  EXPECT_EQ(backend.webview_bounds("ghost").error(), "no window labelled ghost");
  EXPECT_EQ(backend.current_address("ghost").error(), "no window labelled ghost");
  // A refused call must leave no trace in the request log. Opening window w in SetUp is not logged
  // there either, or this would not be empty.
  EXPECT_TRUE(backend.requests().empty());

  // Labels are unique: the second w is refused, not put in place of the first.
  EXPECT_EQ(backend.create_window({.label = "w"}).error(), "a window labelled w exists");
  // An event name with a space and an empty one are both refused, whether the event goes to every
  // page or to one window, and nothing is recorded as sent.
  EXPECT_EQ(backend.emit_to_all_pages("a b", nullptr).error(), "invalid event name a b");
  EXPECT_EQ(backend.emit_to_window("w", "", payload).error(), "invalid event name ");
  EXPECT_TRUE(backend.events().empty());
}

TEST_F(BackendRules, RequestsReachTheWindowInTheOrderMadeAndActAtOnceOnTheMainThread) {
  // The requests come from a thread of their own, and the join makes sure that all three were made
  // before the log is read. An assertion that fails in here leaves only the lambda.
  std::thread([&] {
    ASSERT_TRUE(backend.navigate("w", "https://b.example/"));
    ASSERT_TRUE(backend.window_op("w", WindowOp::show));
    ASSERT_TRUE(backend.evaluate_script("w", "1"));
  }).join();
  EXPECT_EQ(backend.requests(), (Requests{"w navigate https://b.example/", "w show", "w evaluate_script"}));

  // Stays empty if the task never runs, which the comparison at the end would then show.
  std::optional<std::string> seen;
  backend.run_on_main_thread([&] {
    (void)backend.navigate("w", "https://c.example/");
    // Read in the same task as the navigation, with no wait between them: the new address has to
    // be in force as soon as the call returns.
    seen = backend.current_address("w").value();
  });
  // The task may run on another thread, so seen is read only after the backend has settled.
  backend.settle();
  EXPECT_EQ(seen, "https://c.example/");
}

TEST_F(BackendRules, RequestsMadeWhileBrowsingDataIsClearedWaitForIt) {
  backend.hold_clears();
  // The outer optional tells whether the callback came at all, the Result inside whether the
  // clearing succeeded.
  std::optional<Result<void>> cleared;
  ASSERT_TRUE(backend.clear_browsing_data("w", [&](Result<void> done) { cleared = std::move(done); }));
  ASSERT_TRUE(backend.navigate("w", "https://after.example/"));
  // Both requests are accepted at once, although neither takes effect until the clearing is over.
  // Success here means queued, so the window still exists below.
  ASSERT_TRUE(backend.window_op("w", WindowOp::close));
  EXPECT_EQ(backend.requests(), Requests{"w clear_browsing_data"});
  EXPECT_TRUE(backend.has_window("w"));

  backend.finish_clears();
  // The held requests follow in the order they were made. Were the close to overtake the
  // navigation, there would be no window left to navigate.
  EXPECT_EQ(backend.requests(), (Requests{"w clear_browsing_data", "w navigate https://after.example/", "w close"}));
  ASSERT_TRUE(cleared);
  EXPECT_TRUE(*cleared);
  EXPECT_FALSE(backend.has_window("w"));
}

TEST_F(BackendRules, OnlyAWindowSetToEndTheProgramEndsItWhenItCloses) {
  ASSERT_TRUE(backend.create_window({.label = "main", .ends_program_on_close = true}));
  ASSERT_TRUE(backend.window_op("w", WindowOp::close));
  // Looks for the absence of a code, not for a zero: the program goes on although a window has
  // closed.
  EXPECT_FALSE(backend.exit_code());
  ASSERT_TRUE(backend.window_op("main", WindowOp::close));
  // An empty optional does not equal 0, so this demands that an exit code was set and that it is
  // 0.
  EXPECT_EQ(backend.exit_code(), 0);
  EXPECT_TRUE(backend.window_labels().empty());
}

TEST_F(BackendRules, TimersRunOnTheMainThreadInTheOrderOfTheirTimeUnlessCancelled) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::string> ran;
  // Starts true and can only fall to false: a single timer run on the calling thread is enough to
  // fail the check.
  bool off_the_callers_thread = true;
  // Makes a callback that owns a copy of its name, since the parameter is gone by the time the
  // timer fires. The record of runs is shared by reference.
  const auto note = [&](std::string name) {
    return [&, name] {
      ran.push_back(name);
      off_the_callers_thread = off_the_callers_thread && std::this_thread::get_id() != caller;
    };
  };
  // Started in the order 30, 10, 20 ms, so that running them in the order of creation would give a
  // different list.
  const TimerId late = backend.run_after(std::chrono::milliseconds(30), note("late"));
  const TimerId early = backend.run_after(std::chrono::milliseconds(10), note("early"));
  const TimerId cancelled = backend.run_after(std::chrono::milliseconds(20), note("cancelled"));
  EXPECT_TRUE(backend.cancel_timer(cancelled));

  backend.advance(std::chrono::milliseconds(9));
  EXPECT_TRUE(ran.empty());
  // 9 + 21 = 30, exactly the time of the last timer: a timer is due when its time is reached, not
  // only once it has passed. One step covers both remaining timers, and they still run by time.
  backend.advance(std::chrono::milliseconds(21));
  EXPECT_EQ(ran, (std::vector<std::string>{"early", "late"}));
  EXPECT_TRUE(off_the_callers_thread);
  // Cancelling answers true only for a timer still pending. One that has run and one cancelled
  // before both give false.
  EXPECT_FALSE(backend.cancel_timer(early)) << "it has run";
  EXPECT_FALSE(backend.cancel_timer(late));
  EXPECT_FALSE(backend.cancel_timer(cancelled));
}

}  // namespace
}  // namespace kovel::shell
