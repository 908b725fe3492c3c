// Outside the file-manager edition every file-manager command answers the
// gate's refusal once its arguments are well-formed, and the argument error
// before it when they are not.
#include <gtest/gtest.h>

#include "config/build_settings.h"
#include "config/start_address.h"
#include "file_manager/file_manager_commands.h"
#include "support/shell_calls.h"

namespace kovel::file_manager {
namespace {

using nlohmann::json;

TEST(Refusal, EveryCommandAnswersTheGateAfterItsArguments) {
  // The refusal exists only in builds without this panel, so the test stops at once in any other.
  ASSERT_FALSE(config::edition_has(config::Panel::file_manager));
  kovel::testing::ShellCalls calls({file_manager_commands()});
  static_cast<void>(calls.backend().navigate("main", std::string(config::start_url)));
  const std::string refusal = "file commands are only available in the File Manager app";
  // Well-formed means the right keys and types, nothing more. A name with a slash, an empty list
  // of sources and an empty path all pass the argument check, and the gate answers before any of
  // them is judged.
  const std::pair<std::string, json> well_formed[] = {
      {"fm_roots", json::object()},
      {"fm_list", {{"path", "/"}}},
      {"fm_search", {{"root", "/"}, {"query", "x"}, {"limit", nullptr}}},
      {"fm_preview", {{"path", "/etc/hostname"}}},
      {"fm_props", {{"path", "/"}}},
      {"fm_open", {{"path", "/"}}},
      {"fm_new_file", {{"path", "/tmp/x"}}},
      {"fm_mkdir", {{"path", "/tmp/x"}}},
      {"fm_rename", {{"path", "/tmp/x"}, {"name", "a/b"}}},
      {"fm_move", {{"sources", json::array()}, {"dest", "/tmp"}}},
      {"fm_copy", {{"sources", {"/"}}, {"dest", "/tmp"}}},
      {"fm_trash", {{"paths", {""}}}},
  };
  for (const auto& [command, args] : well_formed) {
    EXPECT_EQ(calls.call(command, args), json({{"error", refusal}})) << command;
    EXPECT_EQ(calls.call(command, args, "private-b"), json({{"error", refusal}})) << command;
  }
  // A missing key, a negative or fractional limit, a string in place of a list and a number in
  // place of a path each fail while the arguments are read, before the gate is asked.
  const std::pair<std::string, json> malformed[] = {
      {"fm_list", json::object()},
      {"fm_search", {{"root", "/"}, {"query", "x"}, {"limit", -1}}},
      {"fm_search", {{"root", "/"}, {"query", "x"}, {"limit", 1.5}}},
      {"fm_rename", {{"path", "/tmp/x"}}},
      {"fm_move", {{"sources", "/a"}, {"dest", "/tmp"}}},
      {"fm_trash", {{"paths", {1}}}},
  };
  for (const auto& [command, args] : malformed) {
    const json answer = calls.call(command, args);
    ASSERT_TRUE(answer.contains("error")) << command;
    // Only the start of the text is fixed, since the rest depends on the command and the argument.
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with("invalid args `")) << command << ": " << answer;
  }
  // The limit may be left out as well as null, so this call gets as far as the gate.
  EXPECT_EQ(calls.call("fm_search", {{"root", "/"}, {"query", "x"}}), json({{"error", refusal}}))
      << "a missing limit is no argument error";
}

}  // namespace
}  // namespace kovel::file_manager
