// A terminal edition's shell on the private desktop: a real page starts a
// shell, types into it and reads the answers from the session's events,
// also when they take many more events than may be in flight; the shell
// has none of the engine's switches.
#include <gtest/gtest.h>

#include "e2e/shell_scenario.h"

namespace kovel::e2e {
namespace {

using nlohmann::json;

class TerminalScenario : public ShellScenarioFixture {};

TEST_F(TerminalScenario, APageTypesIntoAShellAndReadsItsAnswerFromTheEvents) {
  // Unset where the user starts the program, as the program sets them for the engine.
  launch("terminal.html?shell=/bin/sh",
         {{"WEBKIT_DISABLE_COMPOSITING_MODE", std::nullopt}, {"WEBKIT_DISABLE_DMABUF_RENDERER", std::nullopt}});
  const auto found = result("terminal");
  ASSERT_TRUE(found) << "the page reported nothing";
  EXPECT_EQ(found->at("spawned"), json({{"ok", {{"id", 1}, {"shell", "/bin/sh"}}}}));
  EXPECT_EQ(found->at("written"), json({{"ok", nullptr}}));
  EXPECT_EQ(found->at("answered"), true);
  EXPECT_EQ(found->at("clean"), true) << "the shell has the engine's switches";
  EXPECT_EQ(found->at("counted"), true) << "output stops when the pages' runs of events are not counted";
  EXPECT_EQ(found->at("killed"), json({{"ok", nullptr}}));
  EXPECT_EQ(found->at("exits"), 1);
}

}  // namespace
}  // namespace kovel::e2e
