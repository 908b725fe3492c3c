#include "file_manager/file_manager_commands.h"

#include <string>
#include <vector>

#include "config/start_address.h"
#include "file_manager/browse.h"
#include "file_manager/entry_changes.h"
#include "file_manager/free_name.h"
#include "file_manager/open_path.h"
#include "file_manager/preview.h"
#include "file_manager/properties.h"
#include "file_manager/roots.h"
#include "file_manager/shown_path.h"
#include "file_manager/transfer.h"
#include "shell/family_preamble.h"

namespace kovel::file_manager {
namespace {

using nlohmann::json;

// Every command reads or changes any file of the user: only the
// application's own page may call them.
constexpr shell::Family family{config::Panel::file_manager, "file manager: not the application's own page"};
constexpr std::string_view invalid_path = "invalid path";
constexpr std::string_view invalid_name = "invalid name";
constexpr std::uint64_t default_search_limit = 500;

Result<void> admit(const shell::CommandContext& context) { return family.admit(context, shell::Caller::own_page); }

// The path as the system names it, from the text a page sent (shown_path.h).
// A text that no listing gives is refused rather than guessed at: a NUL
// would cut the path short at the system call, and a stray U+FFFD could
// stand for any byte.
Result<std::string> system_path_of(std::string_view shown, std::string_view refusal = invalid_path) {
  if (auto path = system_path(shown)) return std::move(*path);
  return error(std::string(refusal));
}

Result<std::vector<std::string>> system_paths_of(const std::vector<std::string>& shown) {
  std::vector<std::string> paths;
  paths.reserve(shown.size());
  for (const std::string& text : shown) {
    Result<std::string> path = system_path_of(text);
    if (!path) return error(path.error());
    paths.push_back(std::move(*path));
  }
  return paths;
}

// The gate and the own-page check, then the path a command acts on.
Result<std::string> admit_path(const shell::CommandContext& context, std::string_view shown,
                               std::string_view refusal = invalid_path) {
  if (auto admitted = admit(context); !admitted) return error(admitted.error());
  return system_path_of(shown, refusal);
}

json path_answer(std::string_view path) { return {{"path", shown_path(path)}}; }
json done_answer(std::size_t done) { return {{"done", done}}; }

Result<json> fm_roots(shell::CommandContext& context) {
  if (auto admitted = admit(context); !admitted) return error(admitted.error());
  return roots();
}

Result<json> fm_list(shell::CommandContext& context) {
  const std::string shown = context.args().text("path");
  Result<std::string> path = admit_path(context, shown);
  if (!path) return error(path.error());
  return list_folder(*path);
}

Result<json> fm_search(shell::CommandContext& context) {
  const std::string shown_root = context.args().text("root");
  const std::string query = context.args().text("query");
  const std::uint64_t limit = context.args().optional_u64("limit").value_or(default_search_limit);
  if (auto admitted = admit(context); !admitted) return error(admitted.error());
  // A root that no listing gives names no folder, and nothing is found below it.
  return search_tree(system_path(shown_root).value_or(""), query, limit);
}

Result<json> fm_preview(shell::CommandContext& context) {
  const std::string shown = context.args().text("path");
  Result<std::string> path = admit_path(context, shown);
  if (!path) return error(path.error());
  return preview(*path);
}

Result<json> fm_props(shell::CommandContext& context) {
  const std::string shown = context.args().text("path");
  Result<std::string> path = admit_path(context, shown, "not found");
  if (!path) return error(path.error());
  return properties(*path);
}

Result<json> fm_open(shell::CommandContext& context) {
  const std::string shown = context.args().text("path");
  Result<std::string> path = admit_path(context, shown);
  if (!path) return error(path.error());
  if (auto opened = open_path(*path); !opened) return error(opened.error());
  return json(nullptr);
}

Result<json> fm_new_file(shell::CommandContext& context) {
  const std::string shown = context.args().text("path");
  Result<std::string> path = admit_path(context, shown);
  if (!path) return error(path.error());
  const std::string target = free_destination_name(*path);
  if (auto created = create_file(target); !created) return error(created.error());
  return path_answer(target);
}

Result<json> fm_mkdir(shell::CommandContext& context) {
  const std::string shown = context.args().text("path");
  Result<std::string> path = admit_path(context, shown);
  if (!path) return error(path.error());
  const std::string target = free_destination_name(*path);
  if (auto created = create_folder(target); !created) return error(created.error());
  return path_answer(target);
}

Result<json> fm_rename(shell::CommandContext& context) {
  const std::string shown = context.args().text("path");
  const std::string shown_name = context.args().text("name");
  Result<std::string> path = admit_path(context, shown);
  if (!path) return error(path.error());
  // The new name is written as names are shown, so that a name's bytes can be kept.
  Result<std::string> name = system_path_of(shown_name, invalid_name);
  if (!name) return error(name.error());
  Result<std::string> renamed = rename_entry(*path, *name);
  if (!renamed) return error(renamed.error());
  return path_answer(*renamed);
}

template <auto transfer>
Result<json> move_or_copy(shell::CommandContext& context) {
  const std::vector<std::string> shown_sources = context.args().text_list("sources");
  const std::string shown_dest = context.args().text("dest");
  if (auto admitted = admit(context); !admitted) return error(admitted.error());
  Result<std::vector<std::string>> sources = system_paths_of(shown_sources);
  if (!sources) return error(sources.error());
  Result<std::string> dest = system_path_of(shown_dest);
  if (!dest) return error(dest.error());
  Result<std::size_t> done = transfer(*sources, *dest);
  if (!done) return error(done.error());
  return done_answer(*done);
}

Result<json> fm_trash(shell::CommandContext& context) {
  const std::vector<std::string> shown_paths = context.args().text_list("paths");
  if (auto admitted = admit(context); !admitted) return error(admitted.error());
  Result<std::vector<std::string>> paths = system_paths_of(shown_paths);
  if (!paths) return error(paths.error());
  Result<std::size_t> done = trash_entries(*paths);
  if (!done) return error(done.error());
  return done_answer(*done);
}

// Every command reads or changes the file system, where a huge folder, a
// slow disk or a stale mount can take any time: none of them holds the
// main thread.
constexpr shell::CommandSpec commands[] = {
    {"fm_roots", shell::Runner::blocking, fm_roots},
    {"fm_list", shell::Runner::blocking, fm_list},
    {"fm_search", shell::Runner::blocking, fm_search},
    {"fm_preview", shell::Runner::blocking, fm_preview},
    {"fm_props", shell::Runner::blocking, fm_props},
    {"fm_open", shell::Runner::blocking, fm_open},
    {"fm_new_file", shell::Runner::blocking, fm_new_file},
    {"fm_mkdir", shell::Runner::blocking, fm_mkdir},
    {"fm_rename", shell::Runner::blocking, fm_rename},
    {"fm_move", shell::Runner::blocking, move_or_copy<move_entries>},
    {"fm_copy", shell::Runner::blocking, move_or_copy<copy_entries>},
    {"fm_trash", shell::Runner::blocking, fm_trash},
};

}  // namespace

std::span<const shell::CommandSpec> file_manager_commands() { return commands; }

}  // namespace kovel::file_manager
