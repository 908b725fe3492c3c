// The permission data must come out of the command lists with exactly the
// counts, orders and identifiers the program's pages and peers rely on.
#include <gtest/gtest.h>

#include <set>

#include "config/access_table.h"
#include "config/builtin_commands.h"
#include "config/own_commands.h"
#include "config/permissions.h"

namespace kovel::config {
namespace {

TEST(OwnManifest, HoldsAnAllowAndADenyRecordPerGrantedCommandInByteOrder) {
  const PermissionManifest manifest = own_permission_manifest();
  ASSERT_EQ(manifest.permissions.size(), 112u);
  EXPECT_EQ(manifest.permissions.begin()->first, "allow-fm-copy");
  EXPECT_EQ(manifest.permissions.rbegin()->first, "deny-tts-stop");
  EXPECT_FALSE(manifest.default_set);
  EXPECT_TRUE(manifest.permission_sets.empty());

  std::size_t allows = 0;
  std::string previous;
  for (const auto& [key, record] : manifest.permissions) {
    EXPECT_LT(previous, key);
    previous = key;
    EXPECT_EQ(record.identifier, key);
    EXPECT_GE(key.size(), 12u) << key;
    EXPECT_LE(key.size(), 30u) << key;
    const bool allow = key.starts_with("allow-");
    const auto& named = allow ? record.allowed_commands : record.denied_commands;
    const auto& empty = allow ? record.denied_commands : record.allowed_commands;
    ASSERT_EQ(named.size(), 1u) << key;
    EXPECT_TRUE(empty.empty()) << key;
    // The command keeps its underscores; the identifier has dashes.
    EXPECT_EQ(key.substr(allow ? 6 : 5), identifier_part(named[0]));
    EXPECT_EQ(named[0].find('-'), std::string::npos);
    allows += allow;
  }
  EXPECT_EQ(allows, 56u);
  const auto forget = manifest.permissions.find("allow-kovel-signin-forget");
  ASSERT_NE(forget, manifest.permissions.end());
  EXPECT_EQ(std::next(forget)->first, "allow-kovel-signin-forget-here");
}

TEST(OwnCommands, CoverTheHandledAndGrantedSets) {
  std::set<std::string_view> names;
  std::size_t handled = 0, granted = 0, async = 0;
  for (const OwnCommand& command : own_commands) {
    EXPECT_TRUE(names.insert(command.name).second) << command.name;
    EXPECT_GE(command.name.size(), 6u);
    handled += is_handled(command);
    granted += is_granted(command);
    async += command.runs == Runs::async;
  }
  EXPECT_EQ(handled, 76u);
  EXPECT_EQ(granted, 56u);
  EXPECT_EQ(async, 13u);  // the launch too: a miss asks PowerShell again
}

TEST(BuiltinManifests, HoldTheGroupsWithTheirDefaultSets) {
  const ManifestTable manifests = builtin_manifests();
  ASSERT_EQ(manifests.size(), 10u);
  std::size_t commands = 0, permissions = 0, admitted = 0;
  for (const auto& [key, manifest] : manifests) {
    EXPECT_GT(key, std::string(own_manifest_key)) << "the own manifest must sort first";
    ASSERT_TRUE(manifest.default_set) << key;
    if (key == builtin_defaults_key) {
      EXPECT_TRUE(manifest.permissions.empty());
      continue;
    }
    permissions += manifest.permissions.size();
    commands += manifest.permissions.size() / 2;
    admitted += manifest.default_set->permissions.size();
    for (const std::string& identifier : manifest.default_set->permissions)
      EXPECT_TRUE(identifier.starts_with("allow-")) << key << " " << identifier;
  }
  EXPECT_EQ(commands, 163u);
  EXPECT_EQ(permissions, 326u);
  EXPECT_EQ(admitted, 92u);

  const std::vector<std::string> top_level = manifests.at(std::string(builtin_defaults_key)).default_set->permissions;
  const std::vector<std::string> expected = {"path:default",     "event:default",       "window:default",
                                             "webview:default",  "application:default", "image:default",
                                             "resource:default", "menu:default",        "tray:default"};
  EXPECT_EQ(top_level, expected);
}

TEST(BuiltinManifests, AdmitPerGroupAsTheDefaultsSay) {
  const std::map<std::string_view, std::pair<int, int>> expected = {
      {"application", {15, 8}}, {"event", {4, 4}},  {"image", {5, 5}},    {"menu", {22, 22}},   {"path", {8, 8}},
      {"resource", {1, 1}},     {"tray", {12, 12}}, {"webview", {18, 4}}, {"window", {78, 28}},
  };
  std::map<std::string_view, std::pair<int, int>> counted;
  for (const BuiltinCommand& command : builtin_commands) {
    auto& [all, admitted] = counted[command.group];
    ++all;
    admitted += command.admitted;
  }
  EXPECT_EQ(counted, expected);
}

TEST(AccessTable, GrantsEveryAdmittedCommandTheSameFourEntries) {
  const auto table = build_access_table();
  ASSERT_TRUE(table) << table.error();
  EXPECT_EQ(table->allowed.size(), 148u);
  EXPECT_TRUE(table->denied.empty());

  for (const auto& [name, entries] : table->allowed) {
    ASSERT_EQ(entries.size(), 4u) << name;
    EXPECT_TRUE(entries[0].origin.is_local());
    EXPECT_EQ(entries[1].origin.pattern_text(), "https://web.kovel.ir");
    EXPECT_EQ(entries[2].origin.pattern_text(), "https://pemi.kovel.ir");
    EXPECT_EQ(entries[3].origin.pattern_text(), "https://*.kovel.ir");
    for (const GrantEntry& entry : entries) {
      ASSERT_EQ(entry.window_patterns.size(), 3u);
      EXPECT_EQ(entry.window_patterns[0].text(), "main");
      EXPECT_EQ(entry.window_patterns[1].text(), "kovel-battle-*");
      EXPECT_EQ(entry.window_patterns[2].text(), "private-*");
      EXPECT_TRUE(entry.webview_patterns.empty());
    }
  }
  std::size_t own = 0;
  for (const OwnCommand& command : own_commands) {
    EXPECT_EQ(table->allowed.contains(command.name), is_granted(command)) << command.name;
    own += is_granted(command);
  }
  std::size_t builtin = 0;
  for (const BuiltinCommand& command : builtin_commands) {
    EXPECT_EQ(table->allowed.contains(builtin_command_key(command.group, command.name)), command.admitted)
        << command.group << ":" << command.name;
    builtin += command.admitted;
  }
  EXPECT_EQ(own + builtin, table->allowed.size());
}

TEST(Capability, RefusesToResolveAnUnknownPermission) {
  Capability capability = shell_capability();
  capability.permissions.push_back("allow-no-such-command");
  ManifestTable manifests = builtin_manifests();
  manifests.emplace(own_manifest_key, own_permission_manifest());
  const auto table = resolve_capability(capability, manifests);
  ASSERT_FALSE(table);
  EXPECT_NE(table.error().find("allow-no-such-command"), std::string::npos);
}

}  // namespace
}  // namespace kovel::config
