#include "config/permissions.h"

#include "config/builtin_commands.h"
#include "config/own_commands.h"

#include <algorithm>

namespace kovel::config {
namespace {

PermissionRecord allow_record(std::string_view command, std::string_view identifier_name) {
  PermissionRecord record;
  record.identifier = "allow-" + identifier_part(identifier_name);
  record.allowed_commands.emplace_back(command);
  return record;
}

PermissionRecord deny_record(std::string_view command, std::string_view identifier_name) {
  PermissionRecord record;
  record.identifier = "deny-" + identifier_part(identifier_name);
  record.denied_commands.emplace_back(command);
  return record;
}

void insert(PermissionManifest& manifest, PermissionRecord record) {
  const std::string key = record.identifier;
  manifest.permissions.insert_or_assign(key, std::move(record));
}

}  // namespace

std::string identifier_part(std::string_view command) {
  std::string part(command);
  std::replace(part.begin(), part.end(), '_', '-');
  return part;
}

std::string builtin_command_key(std::string_view group, std::string_view name) {
  std::string key(group);
  key += ':';
  key += name;
  return key;
}

PermissionManifest own_permission_manifest() {
  PermissionManifest manifest;
  for (const OwnCommand& command : own_commands)
    if (is_granted(command)) insert(manifest, allow_record(command.name, command.name));
  for (const OwnCommand& command : own_commands)
    if (is_granted(command)) insert(manifest, deny_record(command.name, command.name));
  return manifest;
}

ManifestTable builtin_manifests() {
  ManifestTable manifests;
  for (const BuiltinCommand& command : builtin_commands) {
    PermissionManifest& manifest = manifests[std::string(command.group)];
    if (!manifest.default_set) manifest.default_set = PermissionSet{std::string(default_set_name), {}};
    PermissionRecord allow = allow_record(command.name, command.name);
    if (command.admitted) manifest.default_set->permissions.push_back(allow.identifier);
    insert(manifest, std::move(allow));
    insert(manifest, deny_record(command.name, command.name));
  }
  PermissionSet defaults{std::string(default_set_name), {}};
  for (std::string_view group : builtin_groups)
    defaults.permissions.push_back(std::string(group) + ':' + std::string(default_set_name));
  manifests[std::string(builtin_defaults_key)].default_set = std::move(defaults);
  return manifests;
}

}  // namespace kovel::config
