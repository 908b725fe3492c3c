#include "file_manager/file_manager_commands.h"

#include <algorithm>

#include "config/start_address.h"
#include "file_manager/browse.h"
#include "file_manager/entry_changes.h"
#include "file_manager/free_name.h"
#include "file_manager/open_path.h"
#include "file_manager/preview.h"
#include "file_manager/properties.h"
#include "file_manager/roots.h"
#include "file_manager/transfer.h"
#include "shell/own_page.h"

namespace kovel::file_manager {
namespace {

using nlohmann::json;

constexpr std::string_view not_own_page = "file manager: not the application's own page";
constexpr std::string_view invalid_path = "invalid path";
constexpr std::uint64_t default_search_limit = 500;

// After the arguments: the edition's gate, then the caller. These commands
// read and change any file of the user, so only the application's own page
// may call them.
Result<void> admit(const shell::CommandContext& context) {
  if (auto gate = config::panel_gate(config::Panel::file_manager); !gate) return gate;
  if (!shell::own_page_check(context)) return error(std::string(not_own_page));
  return {};
}

// A NUL would cut the path short at the system call.
bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }
bool any_has_nul(const std::vector<std::string>& texts) { return std::any_of(texts.begin(), texts.end(), has_nul); }

// The gate and the own-page check, then the path a command acts on.
Result<void> admit_path(const shell::CommandContext& context, std::string_view path) {
  if (auto admitted = admit(context); !admitted) return admitted;
  if (has_nul(path)) return error(std::string(invalid_path));
  return {};
}

json path_answer(std::string path) { return {{"path", std::move(path)}}; }
json done_answer(std::size_t done) { return {{"done", done}}; }

Result<json> fm_roots(shell::CommandContext& context) {
  if (auto admitted = admit(context); !admitted) return error(admitted.error());
  return roots();
}

Result<json> fm_list(shell::CommandContext& context) {
  const std::string path = context.args().text("path");
  if (auto admitted = admit_path(context, path); !admitted) return error(admitted.error());
  return list_folder(path);
}

Result<json> fm_search(shell::CommandContext& context) {
  const std::string root = context.args().text("root");
  const std::string query = context.args().text("query");
  const std::uint64_t limit = context.args().optional_u64("limit").value_or(default_search_limit);
  if (auto admitted = admit(context); !admitted) return error(admitted.error());
  return search_tree(root, query, limit);
}

Result<json> fm_preview(shell::CommandContext& context) {
  const std::string path = context.args().text("path");
  if (auto admitted = admit_path(context, path); !admitted) return error(admitted.error());
  return preview(path);
}

Result<json> fm_props(shell::CommandContext& context) {
  const std::string path = context.args().text("path");
  if (auto admitted = admit(context); !admitted) return error(admitted.error());
  if (has_nul(path)) return error("not found");
  return properties(path);
}

Result<json> fm_open(shell::CommandContext& context) {
  const std::string path = context.args().text("path");
  if (auto admitted = admit_path(context, path); !admitted) return error(admitted.error());
  if (auto opened = open_path(path); !opened) return error(opened.error());
  return json(nullptr);
}

Result<json> fm_new_file(shell::CommandContext& context) {
  const std::string path = context.args().text("path");
  if (auto admitted = admit_path(context, path); !admitted) return error(admitted.error());
  std::string target = free_destination_name(path);
  if (auto created = create_file(target); !created) return error(created.error());
  return path_answer(std::move(target));
}

Result<json> fm_mkdir(shell::CommandContext& context) {
  const std::string path = context.args().text("path");
  if (auto admitted = admit_path(context, path); !admitted) return error(admitted.error());
  std::string target = free_destination_name(path);
  if (auto created = create_folder(target); !created) return error(created.error());
  return path_answer(std::move(target));
}

Result<json> fm_rename(shell::CommandContext& context) {
  const std::string path = context.args().text("path");
  const std::string name = context.args().text("name");
  if (auto admitted = admit_path(context, path); !admitted) return error(admitted.error());
  Result<std::string> renamed = rename_entry(path, name);
  if (!renamed) return error(renamed.error());
  return path_answer(std::move(*renamed));
}

template <auto transfer>
Result<json> move_or_copy(shell::CommandContext& context) {
  const std::vector<std::string> sources = context.args().text_list("sources");
  const std::string dest = context.args().text("dest");
  if (auto admitted = admit(context); !admitted) return error(admitted.error());
  if (any_has_nul(sources) || has_nul(dest)) return error(std::string(invalid_path));
  Result<std::size_t> done = transfer(sources, dest);
  if (!done) return error(done.error());
  return done_answer(*done);
}

Result<json> fm_trash(shell::CommandContext& context) {
  const std::vector<std::string> paths = context.args().text_list("paths");
  if (auto admitted = admit(context); !admitted) return error(admitted.error());
  if (any_has_nul(paths)) return error(std::string(invalid_path));
  Result<std::size_t> done = trash_entries(paths);
  if (!done) return error(done.error());
  return done_answer(*done);
}

constexpr shell::CommandSpec commands[] = {
    {"fm_roots", shell::Runner::main_thread, fm_roots},
    {"fm_list", shell::Runner::main_thread, fm_list},
    {"fm_search", shell::Runner::main_thread, fm_search},
    {"fm_preview", shell::Runner::main_thread, fm_preview},
    {"fm_props", shell::Runner::main_thread, fm_props},
    {"fm_open", shell::Runner::main_thread, fm_open},
    {"fm_new_file", shell::Runner::main_thread, fm_new_file},
    {"fm_mkdir", shell::Runner::main_thread, fm_mkdir},
    {"fm_rename", shell::Runner::main_thread, fm_rename},
    {"fm_move", shell::Runner::main_thread, move_or_copy<move_entries>},
    {"fm_copy", shell::Runner::main_thread, move_or_copy<copy_entries>},
    {"fm_trash", shell::Runner::main_thread, fm_trash},
};

}  // namespace

std::span<const shell::CommandSpec> file_manager_commands() { return commands; }

}  // namespace kovel::file_manager
