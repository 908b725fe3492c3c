// The application, event, image and resource groups from the main window of
// the real shell: the program's own values, pixels that come back as they
// went in, events to the page itself and to another window, and ten
// thousand images made and released.
#include <gtest/gtest.h>

#include "e2e/shell_scenario.h"

namespace kovel::e2e {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class BuiltinScenario : public ShellScenarioFixture {};

TEST_F(BuiltinScenario, TheMainPageReadsTheAppMakesImagesAndSendsEvents) {
  ASSERT_NO_FATAL_FAILURE(launch("builtin-basic.html"));

  const auto echo = result("builtin-echo");
  ASSERT_TRUE(echo) << "the echo window heard nothing";
  EXPECT_EQ(*echo, json({{"payload", {{"word", "hello"}}}}));

  const auto found = result("builtin-basic");
  ASSERT_TRUE(found);
  SCOPED_TRACE(found->dump());
  EXPECT_EQ(found->at("name"), json({{"ok", "Kovel-media-video"}}));
  EXPECT_EQ(found->at("version"), json({{"ok", "1.0.1"}}));

  const json quad = {{"ok", "/wAA/8hkMoAAAP8A/////w=="}};
  EXPECT_EQ(found->at("pixels"), quad);
  EXPECT_EQ(found->at("size"), json({{"ok", {{"width", 2}, {"height", 2}}}}));
  EXPECT_EQ(found->at("decoded"), quad) << "a PNG decodes to the same straight RGBA";
  EXPECT_EQ(found->at("bad_size"), json({{"error", "image:from_rgba: 16 bytes of pixels given, 24 expected"}}));

  EXPECT_EQ(found->at("listen"), "number");
  EXPECT_EQ(found->at("emit"), json({{"ok", nullptr}}));
  EXPECT_EQ(found->at("heard"), json({{"n", 1}}));

  EXPECT_EQ(found->at("opened"), json({{"ok", nullptr}}));
  EXPECT_EQ(found->at("echo_ready"), json({{"label", "private-echo"}}));
  EXPECT_EQ(found->at("emit_to"), json({{"ok", nullptr}}));
  EXPECT_EQ(found->at("emit_to_nowhere"), json({{"error", "event:emit_to: no window labelled nowhere"}}));
  EXPECT_EQ(found->at("strayed_here"), "not heard") << "emit_to reached only its window";

  EXPECT_EQ(found->at("images"), json({{"made", 10000}, {"distinct", 10000}, {"released", 10000}, {"gone", 10000}}))
      << "every image made was released, and none is held any more";
  EXPECT_FALSE(shell_->wait_for_exit(100ms)) << "the shell keeps running";
}

}  // namespace
}  // namespace kovel::e2e
