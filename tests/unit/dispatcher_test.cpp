// Dispatch: exact names, the thread each command runs on, the order of
// failures inside a handler, and exactly one answer per call.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "shell/shell.h"
#include "support/answers.h"
#include "support/test_backend.h"

namespace kovel::shell {
namespace {

using nlohmann::json;
using testing::Answers;

struct Counter {
  int value = 0;
};

// While this is null, the gated commands run straight through. It is a plain pointer read by the
// handlers, so a test must set it before dispatching such a command and clear it only after the
// answer has arrived.
std::promise<void>* async_gate = nullptr;  // lets a test hold an async command open

const CommandSpec probe_commands[] = {
    {"t_echo", Runner::main_thread, [](CommandContext& c) -> Result<json> { return json(c.args().text("text")); }},
    {"t_async", Runner::async,
     [](CommandContext& c) -> Result<json> {
       const std::uint32_t n = c.args().u32("n");
       // get_future may be called once per promise, so each gated call needs a new promise.
       if (async_gate) async_gate->get_future().wait();
       // The job takes a copy of `n`, so it does not depend on the command context still being
       // there when it runs.
       return c.runtime().run_blocking([n] { return json(n + 1); });
     }},
    {"t_blocking", Runner::blocking,
     [](CommandContext& c) -> Result<json> {
       const std::uint32_t n = c.args().u32("n");
       if (async_gate) async_gate->get_future().wait();
       return json(n + 1);
     }},
    {"t_state", Runner::main_thread,
     [](CommandContext& c) -> Result<json> {
       // The order in this handler is what several tests below observe: first the state is looked
       // up, then the argument is read, and only then is the lock taken.
       auto state = c.state<Counter>("state");
       const bool boom = c.args().boolean_or("boom", false);
       // The text given to lock is the error returned once the state is poisoned.
       auto counter = state->lock("busy");
       if (!counter) return error(counter.error());
       ++(*counter)->value;
       // Thrown while `counter` still holds the lock. Unwinding through the guard is what poisons
       // the state, so the throw has to stay after the lock.
       if (boom) throw std::runtime_error("boom");
       return json((*counter)->value);
     }},
    {"t_window", Runner::main_thread, [](CommandContext& c) -> Result<json> { return json(c.window_label()); }},
    {"t_fail", Runner::main_thread, [](CommandContext&) -> Result<json> { return error("no good"); }},
};

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest()
      : backend_(std::make_shared<testing::TestBackend>()),
        access_(std::move(config::build_access_table()).value()),
        shell_(backend_, access_) {
    shell_.dispatcher().add(probe_commands);
  }

  // Goes straight to the dispatcher and skips the admission check, which is why the probe commands
  // can run although no permission list names them. Returns whether the name had a handler.
  bool dispatch(const std::string& id, std::string command, json payload, std::optional<std::string> window = "main") {
    Call call = answers_.call(id, std::move(command), std::move(payload), std::move(window));
    const bool handled = shell_.dispatcher().dispatch(std::move(call), shell_.app());
    return handled;
  }

  // The declaration order matters: shell_ is built from the backend and the access table, so they
  // come first. Members are destroyed in reverse, so the shell also goes before answers_, which
  // collects the replies.
  std::shared_ptr<testing::TestBackend> backend_;
  config::AccessTable access_;
  Answers answers_;
  Shell shell_;
};

TEST_F(DispatcherTest, MatchesNamesByteForByte) {
  EXPECT_TRUE(dispatch("a", "t_echo", {{"text", "hi"}}));
  EXPECT_EQ(answers_.answer("a").value, "hi");
  // Differences in case, a space at either end, a shortened name and the empty name must all miss,
  // as there is no trimming or prefix match.
  for (const char* name : {"T_ECHO", "t_echo ", " t_echo", "t_ech", ""}) {
    Call call = answers_.call("x", name, json::object());
    // The call is read again after std::move. That works because a dispatch that finds no handler
    // leaves the object untouched, so the caller can still answer it.
    EXPECT_FALSE(shell_.dispatcher().dispatch(std::move(call), shell_.app())) << name;
    EXPECT_FALSE(call.reply.answered()) << "an unhandled call stays with the caller";
  }
}

TEST_F(DispatcherTest, AnswersSynchronousCommandsBeforeReturning) {
  dispatch("ok", "t_echo", {{"text", "x"}});
  dispatch("bad", "t_echo", {{"text", 1}});
  dispatch("err", "t_fail", json::object());
  // There is no waiting here. A value, a bad argument and a handler error must each have been
  // answered by the time dispatch returns.
  EXPECT_EQ(answers_.total(), 3u);
  EXPECT_FALSE(answers_.answer("bad").ok);
  EXPECT_EQ(answers_.answer("err").value, "no good");
}

TEST_F(DispatcherTest, AnswersAsynchronousCommandsLaterWhileSynchronousOnesGoOn) {
  std::size_t answered = 0;
  for (const std::string command : {"t_async", "t_blocking"}) {
    SCOPED_TRACE(command);
    std::promise<void> gate;
    async_gate = &gate;
    EXPECT_TRUE(dispatch(command, command, {{"n", 41}}));
    // The gated command is still held open at this point, so an answer to this one shows that it
    // does not block the calling thread.
    dispatch(command + " sync", "t_echo", {{"text", "between"}});
    EXPECT_EQ(answers_.times_answered(command + " sync"), 1u);
    // This cannot race: the handler is waiting on the gate, which opens only on the next line.
    EXPECT_EQ(answers_.times_answered(command), 0u);
    gate.set_value();
    // wait_for takes the total number of answers. Each turn adds the gated call and the
    // synchronous one, so it waits for 2 and then for 4.
    answered += 2;
    ASSERT_TRUE(answers_.wait_for(answered));
    async_gate = nullptr;
    EXPECT_EQ(answers_.answer(command).value, 42);
    EXPECT_EQ(answers_.times_answered(command), 1u);
  }
}

TEST_F(DispatcherTest, ReportsAMissingStateBeforeReadingAnyArgument) {
  // No Counter is managed and the argument is wrong as well. The answer names the state, which
  // shows which of the two is checked first.
  dispatch("a", "t_state", {{"boom", "not a boolean"}});
  EXPECT_EQ(answers_.answer("a").value,
            "state `state` is not managed for command `t_state`: this edition has no such state");
}

TEST_F(DispatcherTest, ReadsArgumentsBeforeTakingTheLock) {
  shell_.states().manage(std::make_shared<Guarded<Counter>>());
  dispatch("bad", "t_state", {{"boom", 3}});
  // The name "state" given in the handler serves only for messages. An argument with that name has
  // no effect.
  dispatch("good", "t_state", {{"state", "ignored"}});
  EXPECT_EQ(answers_.answer("bad").value,
            "invalid args `boom` for command `t_state`: expected a boolean, found a number");
  EXPECT_EQ(answers_.answer("good").value, 1) << "a failed argument leaves the state alone";
}

TEST_F(DispatcherTest, APanickingBodyPoisonsItsFamilyForGood) {
  shell_.states().manage(std::make_shared<Guarded<Counter>>());
  dispatch("first", "t_state", json::object());
  // The counter goes up before the throw, but the caller sees only the exception's text behind the
  // command's name.
  dispatch("boom", "t_state", {{"boom", true}});
  dispatch("after", "t_state", json::object());
  // A second call after the failure shows that reporting "busy" once does not clear the poisoned
  // state.
  dispatch("later", "t_state", json::object());
  EXPECT_EQ(answers_.answer("first").value, 1);
  EXPECT_EQ(answers_.answer("boom").value, "command t_state failed: boom");
  EXPECT_EQ(answers_.answer("after").value, "busy");
  EXPECT_EQ(answers_.answer("later").value, "busy");
}

TEST_F(DispatcherTest, KeepsTheFirstRegistrationOfAStateAndOfAName) {
  auto first = std::make_shared<Guarded<Counter>>();
  shell_.states().manage(first);
  shell_.states().manage(std::make_shared<Guarded<Counter>>());
  // Compares the pointers, as two fresh counters would look the same by value.
  EXPECT_EQ(shell_.states().find<Counter>(), first);

  const CommandSpec shadow[] = {
      {"t_echo", Runner::main_thread, [](CommandContext&) -> Result<json> { return json("shadow"); }}};
  // Adding a table with a known name is not an error. The earlier handler simply stays in force.
  shell_.dispatcher().add(shadow);
  dispatch("a", "t_echo", {{"text", "original"}});
  EXPECT_EQ(answers_.answer("a").value, "original");
}

TEST_F(DispatcherTest, FailsACallFromAWebviewOutsideAnyWindow) {
  dispatch("a", "t_window", json::object(), std::nullopt);
  // The label is passed on as given. No window with this name has to exist for the dispatcher.
  dispatch("b", "t_window", json::object(), "kovel-battle-1");
  EXPECT_EQ(answers_.answer("a").value, "command t_window was called from a webview that belongs to no window");
  EXPECT_EQ(answers_.answer("b").value, "kovel-battle-1");
}

TEST_F(DispatcherTest, ShellAnswersAdmittedNamesWithoutAHandlerAndRefusesTheRest) {
  // Unlike the other tests, this one goes through Shell::invoke, which checks window, origin and
  // command name before looking for a handler.
  const auto origin = config::call_origin_of(url::parse("https://web.kovel.ir/app/media-video").value());
  shell_.invoke(answers_.call("devtools", "pemi_devtools", json::object()), origin);
  shell_.invoke(answers_.call("options", "pemi_set_options", json::object()), origin);
  shell_.invoke(answers_.call("scan", "av_scan", json{{"mode", "full"}}), origin);
  // This probe has a handler but no permission entry, so it shows which check runs first.
  shell_.invoke(answers_.call("probe", "t_echo", json{{"text", "x"}}), origin);
  // The same command was admitted from the main window above, so here the window decides.
  shell_.invoke(answers_.call("game", "pemi_devtools", json::object(), "kovel-game"), origin);
  EXPECT_EQ(answers_.answer("devtools").value, "Command pemi_devtools not found");
  EXPECT_EQ(answers_.answer("options").value, "Command pemi_set_options not found");
  EXPECT_EQ(answers_.answer("scan").value, "Command av_scan not allowed by ACL");
  EXPECT_EQ(answers_.answer("probe").value, "Command t_echo not allowed by ACL") << "admission comes first";
  EXPECT_EQ(answers_.answer("game").value, "Command pemi_devtools not allowed by ACL");
  EXPECT_EQ(answers_.total(), 5u);
}

TEST(Reply, RejectsWhenDroppedUnansweredAndAnswersOnlyOnce) {
  Answers answers;
  { Call dropped = answers.call("dropped", "x", json::object()); }
  EXPECT_EQ(answers.answer("dropped").value, unanswered_text);

  Call twice = answers.call("twice", "x", json::object());
  twice.reply.resolve(1);
  // Once resolved, a reply ignores further answers. Moving it afterwards must not count as another
  // one either.
  twice.reply.reject("late");
  Reply moved = std::move(twice.reply);
  EXPECT_EQ(answers.times_answered("twice"), 1u);
  EXPECT_EQ(answers.answer("twice").value, 1);
}

}  // namespace
}  // namespace kovel::shell
