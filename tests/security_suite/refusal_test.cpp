// Outside the security-suite edition the permission manifest knows none of
// the suite's commands: every call is refused before any of them runs, even
// where no state of theirs exists.
#include <gtest/gtest.h>

#include "config/build_settings.h"
#include "config/local_origin.h"
#include "config/own_commands.h"
#include "config/start_address.h"
#include "security_suite/security_commands.h"
#include "shell/shell.h"
#include "support/answers.h"
#include "support/test_backend.h"

namespace kovel::security_suite {
namespace {

using nlohmann::json;

TEST(SecuritySuiteRefusal, AdmissionRefusesAllTwentyThreeBeforeTheirState) {
  // The test means something only in an edition without the suite, so it stops at once in any
  // other.
  ASSERT_FALSE(config::edition_has(config::Panel::security_suite));
  const config::AccessTable access = std::move(config::build_access_table()).value();
  shell::Shell shell(std::make_shared<kovel::testing::TestBackend>(), access);
  // The commands are registered all the same, so a refusal cannot come from the dispatcher not
  // knowing them.
  shell.dispatcher().add(security_suite_commands());
  kovel::testing::Answers answers;
  // Both a local page and the start address are tried, as the refusal must not depend on which
  // page calls.
  const std::string pages[] = {config::local_page_address("index.html"), std::string(config::start_url)};
  std::size_t calls = 0;
  for (const shell::CommandSpec& command : security_suite_commands()) {
    const std::string name(command.name);
    for (const std::string& page : pages) {
      // The counter gives each call its own id and is also the number of answers to wait for: the
      // first call has id "0" and waits for 1.
      const std::string id = std::to_string(calls++);
      shell.invoke(answers.call(id, name, json{{"path", "/"}, {"mode", "full"}}, "main"),
                   config::call_origin_of(std::move(url::parse(page)).value()));
      ASSERT_TRUE(answers.wait_for(calls));
      const shell::Answer answer = answers.answer(id);
      EXPECT_FALSE(answer.ok) << name;
      // This is the access table's text, not the one the gate gives in the next test, so it shows
      // which check refused.
      EXPECT_EQ(answer.value, "Command " + name + " not allowed by ACL") << page;
    }
  }
  // 23 commands from two pages make 46 calls.
  EXPECT_EQ(calls, 2 * 23u);
}

TEST(SecuritySuiteRefusal, TheGateRefusesWithItsOwnText) {
  const auto gate = config::panel_gate(config::Panel::security_suite);
  ASSERT_FALSE(gate);
  EXPECT_EQ(gate.error(), "security suite commands are only available in the Security Suite app");
  for (const config::OwnCommand& command : config::own_commands) {
    if (command.family == config::Family::security_suite) {
      EXPECT_FALSE(config::is_granted(command)) << command.name;
    }
  }
}

}  // namespace
}  // namespace kovel::security_suite
