// A terminal edition's shell on the private desktop: a real page starts a
// shell, types into it and reads the answers from the session's events,
// also when they take many more events than may be in flight.
#include <gtest/gtest.h>

#include "e2e/shell_scenario.h"

namespace kovel::e2e {
namespace {

using nlohmann::json;

class TerminalScenario : public ShellScenarioFixture {};

TEST_F(TerminalScenario, APageTypesIntoAShellAndReadsItsAnswerFromTheEvents) {
  launch("terminal.html?shell=/bin/sh");
  const auto found = result("terminal");
  ASSERT_TRUE(found) << "the page reported nothing";
  EXPECT_EQ(found->at("spawned"), json({{"ok", {{"id", 1}, {"shell", "/bin/sh"}}}}));
  EXPECT_EQ(found->at("written"), json({{"ok", nullptr}}));
  EXPECT_EQ(found->at("answered"), true);
  EXPECT_EQ(found->at("counted"), true) << "output stops when the pages' runs of events are not counted";
  EXPECT_EQ(found->at("killed"), json({{"ok", nullptr}}));
  EXPECT_EQ(found->at("exits"), 1);
}

}  // namespace
}  // namespace kovel::e2e
