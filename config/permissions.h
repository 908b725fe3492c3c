// Permission records and manifests: the program's own manifest and those of
// the shell's built-in command groups, all built from the command lists.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovel::config {

struct PermissionRecord {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
};

// A named list of permissions; an entry "manifest:identifier" points into
// another manifest, a bare identifier into the set's own.
struct PermissionSet {
  std::string identifier;
  std::vector<std::string> permissions;
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, PermissionRecord, std::less<>> permissions;
  std::map<std::string, PermissionSet, std::less<>> permission_sets;
};

using ManifestTable = std::map<std::string, PermissionManifest, std::less<>>;

inline constexpr std::string_view own_manifest_key = "__app-acl__";
// The built-in manifest whose default set gathers every group's default set.
inline constexpr std::string_view builtin_defaults_key = "shell";
inline constexpr std::string_view default_set_name = "default";

// "fm_new_file" -> "fm-new-file"
std::string identifier_part(std::string_view command);

PermissionManifest own_permission_manifest();

// The nine group manifests and the top-level one, by key.
ManifestTable builtin_manifests();

// The key under which the admission check finds a built-in command, which is
// also the name a page calls it by.
std::string builtin_command_key(std::string_view group, std::string_view name);

}  // namespace kovel::config
