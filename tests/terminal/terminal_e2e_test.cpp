// A terminal edition's shell on the private desktop: a real page starts a
// shell, types into it and reads the answers from the session's events,
// also when they take many more events than may be in flight; the shell
// has none of the engine's switches; a second panel window cannot reach it.
#include <gtest/gtest.h>
#include <httplib.h>

#include "e2e/intruder_answer.h"
#include "e2e/shell_scenario.h"

namespace kovel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class TerminalScenario : public ShellScenarioFixture {
 protected:
  // The intruder window's answers, and a wait for them that the owner's page makes.
  PlatformServer::Routes routes() override {
    return [this](httplib::Server& server) { intruder_.add_routes(server); };
  }

  std::optional<json> intruder() { return intruder_.wait(); }

  IntruderAnswer intruder_;
};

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

TEST_F(TerminalScenario, ASecondPanelWindowCannotTypeIntoResizeOrEndTheApplicationsShell) {
  launch("terminal-hostile.html");
  const auto intruder = this->intruder();
  ASSERT_TRUE(intruder) << "the intruder reported nothing";
  const json refused = {{"error", "terminal: not the application's own page"}};
  EXPECT_EQ(intruder->at("write"), refused);
  EXPECT_EQ(intruder->at("resize"), refused);
  EXPECT_EQ(intruder->at("kill"), refused);

  const auto owner = result("owner");
  ASSERT_TRUE(owner) << "the page reported nothing";
  EXPECT_EQ(owner->at("spawned"), json({{"ok", {{"id", 1}, {"shell", "/bin/sh"}}}}));
  EXPECT_EQ(owner->at("opened"), json({{"ok", nullptr}}));
  EXPECT_EQ(owner->at("size"), json("24 80")) << "the shell lives on at its size";
}

}  // namespace
}  // namespace kovel::e2e
