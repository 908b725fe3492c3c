// The one preamble of the gated families: arguments first, then the gate,
// then the caller, then the state's lock or the family's busy word.
#include <gtest/gtest.h>

#include <stdexcept>

#include "config/build_settings.h"
#include "config/start_address.h"
#include "shell/family_preamble.h"
#include "support/shell_calls.h"

namespace kovel::shell {
namespace {

using nlohmann::json;

// The value the probe commands share. Each body that runs adds to it, so the number a command
// answers tells which earlier calls got past the preamble.
struct Counter {
  int calls = 0;
};

constexpr Family probe{config::Panel::terminal, "{}: not the application's own page", "probe busy"};

// The argument is read before run is entered, so a bad "add" is refused before the gate, the
// caller or the lock is looked at.
Result<json> counted(CommandContext& context, Caller caller, bool breaks) {
  const auto state = context.state<Counter>("state");
  const int add = static_cast<int>(context.args().u32("add"));
  return probe.run(context, caller, *state, [&](Counter& counter) -> Result<json> {
    counter.calls += add;
    if (breaks) throw std::runtime_error("broken");
    return json(counter.calls);
  });
}

// The first two rows differ only in the callers they admit, the last two only in whether the body
// throws.
const CommandSpec probe_commands[] = {
    {"probe_any", Runner::main_thread, [](CommandContext& c) { return counted(c, Caller::any_page, false); }},
    {"probe_own", Runner::main_thread, [](CommandContext& c) { return counted(c, Caller::own_page, false); }},
    {"probe_breaks", Runner::main_thread, [](CommandContext& c) { return counted(c, Caller::own_page, true); }},
};

json refusal(const std::string& text) { return {{"error", text}}; }

TEST(FamilyPreamble, TakesTheArgumentsThenTheGateThenTheCallerThenTheLock) {
  testing::ShellCalls calls({probe_commands});
  calls.states().manage(std::make_shared<Guarded<Counter>>());
  ASSERT_TRUE(calls.backend().navigate("main", std::string(config::start_url)));
  const json add = {{"add", 1}};
  // This call is wrong twice: "add" is a string and private-b is not the application's own page.
  // The argument's refusal must win.
  EXPECT_EQ(
      calls.call("probe_own", {{"add", "one"}}, "private-b"),
      refusal("invalid args `add` for command `probe_own`: expected an integer from 0 to 4294967295, found a string"));

  // With the panel gated off, the gate's text answers both windows and all three commands, so no
  // later step can be reached and the test ends here.
  if (auto gate = config::panel_gate(probe.panel); !gate) {
    for (const char* command : {"probe_any", "probe_own", "probe_breaks"})
      for (const char* window : {"main", "private-b"})
        EXPECT_EQ(calls.call(command, add, window), refusal(gate.error())) << command << " from " << window;
    return;
  }
  EXPECT_EQ(calls.call("probe_own", add, "private-b"), refusal("probe_own: not the application's own page"));
  // The answer 1 shows that the two refused calls before it added nothing; the next call then
  // makes it 2.
  EXPECT_EQ(calls.call("probe_any", add, "private-b"), 1);
  EXPECT_EQ(calls.call("probe_own", add), 2);
  // The body throws while it holds the lock, which breaks the state for the calls below.
  EXPECT_FALSE(calls.call("probe_breaks", add).value("error", "").empty());
  // A broken lock answers the busy word, but only to a caller the steps before it let through.
  EXPECT_EQ(calls.call("probe_any", add), refusal("probe busy"));
  // The state is still broken here, yet the text is the caller's refusal and not the busy word, so
  // the caller is judged before the lock is tried.
  EXPECT_EQ(calls.call("probe_own", add, "private-b"), refusal("probe_own: not the application's own page"));
}

}  // namespace
}  // namespace kovel::shell
