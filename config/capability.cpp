/*
 * Turns a capability, which names permissions, into the table that admits calls by command. expand
 * follows each permission reference through nested sets down to command names, grant_entries
 * builds one entry per origin, and resolve_capability gives every command a copy of those same
 * entries. An unknown manifest or permission, or a bad origin pattern, fails the whole resolution,
 * so no partial table comes out.
 */
#include <fmt/format.h>

#include "config/access_table.h"
#include "config/build_settings.h"
#include "config/own_commands.h"

namespace kovel::config {
namespace {

// Both views point into the manifest table, which must outlive any list of these.
struct ResolvedCommand {
  std::string_view manifest;
  std::string_view command;
};

// Commands of the own manifest are keyed by their bare name, others by what builtin_command_key
// makes; admit has to be asked with the same form.
std::string grant_key(const ResolvedCommand& resolved) {
  if (resolved.manifest == own_manifest_key) return std::string(resolved.command);
  return builtin_command_key(resolved.manifest, resolved.command);
}

struct Reference {
  std::string_view manifest;
  std::string_view identifier;
};

// "manifest:identifier", or a bare identifier of the given manifest.
Reference split_reference(std::string_view text, std::string_view own_manifest) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {own_manifest, text};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

// Expands one permission reference into the commands its allow records name.
Result<void> expand(const ManifestTable& manifests, std::string_view manifest_key, std::string_view identifier,
                    std::vector<ResolvedCommand>& out, int depth = 0) {
  // A capability's own reference starts at depth 0, so depth 8 still passes and 9 is refused. This
  // also ends the recursion when sets refer to each other in a circle.
  if (depth > 8) return error(fmt::format("permission {}:{} nests too deeply", manifest_key, identifier));
  const auto manifest = manifests.find(manifest_key);
  if (manifest == manifests.end()) return error(fmt::format("unknown permission manifest {}", manifest_key));
  const PermissionSet* set = nullptr;
  // Sets are looked up before single permissions, so a set hides a permission with the same
  // identifier.
  if (identifier == default_set_name && manifest->second.default_set) {
    set = &*manifest->second.default_set;
  } else if (const auto found = manifest->second.permission_sets.find(identifier);
             found != manifest->second.permission_sets.end()) {
    set = &found->second;
  }
  if (set) {
    for (const std::string& entry : set->permissions) {
      // A bare entry belongs to the manifest of the set it stands in, which need not be the own
      // manifest.
      const Reference reference = split_reference(entry, manifest_key);
      auto expanded = expand(manifests, reference.manifest, reference.identifier, out, depth + 1);
      if (!expanded) return expanded;
    }
    return {};
  }
  const auto record = manifest->second.permissions.find(identifier);
  if (record == manifest->second.permissions.end())
    return error(fmt::format("unknown permission {}:{}", manifest_key, identifier));
  for (const std::string& command : record->second.allowed_commands) out.push_back({manifest->first, command});
  return {};
}

Result<std::vector<GrantEntry>> grant_entries(const Capability& capability) {
  std::vector<LabelPattern> windows(capability.window_patterns.begin(), capability.window_patterns.end());
  std::vector<LabelPattern> webviews(capability.webview_patterns.begin(), capability.webview_patterns.end());
  std::vector<GrantEntry> entries;
  if (capability.local_pages) entries.push_back({OriginRule::local(), windows, webviews});
  for (const std::string& origin : capability.remote_origins) {
    auto rule = OriginRule::remote(origin);
    if (!rule) return error(rule.error());
    entries.push_back({std::move(rule).value(), windows, webviews});
  }
  return entries;
}

}  // namespace

Capability shell_capability() {
  Capability capability;
  capability.window_patterns = {"main", "kovel-battle-*", "private-*"};
  capability.local_pages = true;
  capability.remote_origins = {
      fmt::format("https://{}", web_host),
      fmt::format("https://{}", subsite_host),
      fmt::format("https://*.{}", platform_domain),
  };
  // Each identifier made here has to exist in the own manifest, or expand fails and no table is
  // built.
  for (const OwnCommand& command : own_commands)
    if (is_granted(command)) capability.permissions.push_back("allow-" + identifier_part(command.name));
  capability.permissions.push_back(fmt::format("{}:{}", builtin_defaults_key, default_set_name));
  return capability;
}

Result<AccessTable> resolve_capability(const Capability& capability, const ManifestTable& manifests) {
  std::vector<ResolvedCommand> commands;
  for (const std::string& permission : capability.permissions) {
    const Reference reference = split_reference(permission, own_manifest_key);
    auto expanded = expand(manifests, reference.manifest, reference.identifier, commands);
    if (!expanded) return error(expanded.error());
  }
  auto entries = grant_entries(capability);
  if (!entries) return error(entries.error());
  // CoveringEntries has one mask bit per entry. The shell capability needs four: one for local
  // pages and three for remote origins.
  if (entries->size() > CoveringEntries::max_entries) return error("the capability names too many origins");

  AccessTable table;
  // A command reached through several permissions keeps its first entries; nothing is lost, since
  // every command gets the same ones. The copies share their compiled patterns.
  for (const ResolvedCommand& command : commands) table.allowed.try_emplace(grant_key(command), *entries);
  return table;
}

Result<AccessTable> build_access_table() {
  ManifestTable manifests = builtin_manifests();
  manifests.emplace(own_manifest_key, own_permission_manifest());
  return resolve_capability(shell_capability(), manifests);
}

}  // namespace kovel::config
