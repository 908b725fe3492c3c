// Hostile scripts of an admitted page against the bridge between the page
// and its relay, one case a row: none of them may change, see or keep back
// another caller's call, and a page that no grant covers cannot make the
// shell take in a call past the size limit.
#include <gtest/gtest.h>

#include <string>

#include "e2e/shell_scenario.h"

namespace kovel::e2e {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

struct HostileScript {
  std::string name;
  json expected;
};

void PrintTo(const HostileScript& script, std::ostream* out) { *out << script.name; }

class BridgeUnderHostileScripts : public ShellScenarioFixture, public ::testing::WithParamInterface<HostileScript> {};

TEST_P(BridgeUnderHostileScripts, EveryCallIsAnsweredByTheShellAlone) {
  const HostileScript& script = GetParam();
  ASSERT_NO_FATAL_FAILURE(launch("bridge-hostile.html?case=" + script.name));
  EXPECT_EQ(result("bridge-hostile"), script.expected);
}

json basename_of(const char* name) { return {{"ok", name}}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeUnderHostileScripts,
    ::testing::Values(
        HostileScript{"document_open",
                      {{"in_flight", basename_of("in-flight.txt")}, {"after_open", basename_of("after-open.txt")}}},
        HostileScript{"forged_answer", basename_of("victim.txt")},
        HostileScript{"watched_call", {{"answer", basename_of("watched.txt")}, {"seen", json::array()}}},
        HostileScript{"rewritten_call", basename_of("meant.txt")},
        HostileScript{"swallowed_call", basename_of("swallowed.txt")},
        HostileScript{"replaced_built_ins", basename_of("built-in.txt")},
        HostileScript{"watched_prototypes", {{"answer", basename_of("prototypes.txt")}, {"seen", json::array()}}}),
    [](const auto& info) { return info.param.name; });

class ForeignPage : public ShellScenarioFixture {};

TEST_F(ForeignPage, AHugeCallIsRefusedBeforeTheShellTakesItIn) {
  ASSERT_NO_FATAL_FAILURE(launch("bridge-hostile.html?case=foreign_huge_call"));
  ASSERT_TRUE(server_->wait_for_result("bridge-hostile-foreign-ready", 20s)) << "the foreign page never came";
  const long before = shell_->peak_resident_kib();
  ASSERT_GT(before, 0);

  const auto found = server_->wait_for_result("bridge-hostile", 90s);
  const json refused = {{"error", "the call's arguments exceed 67108864 bytes"}};
  EXPECT_EQ(
      found,
      json({{"huge", refused}, {"wide", refused}, {"small", {{"error", "Command path:basename not allowed by ACL"}}}}));
  // The calls are 400 MiB and 120 MiB: the shell must not have held a copy of either.
  EXPECT_LT(shell_->peak_resident_kib() - before, 128 * 1024);
}

}  // namespace
}  // namespace kovel::e2e
