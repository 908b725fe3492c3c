#include "shell/builtin/path_commands.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "config/build_settings.h"
#include "platform/base_directories.h"
#include "shell/builtin/path_arguments.h"
#include "shell/builtin/posix_path.h"
#include "shell/builtin/window_target.h"
#include "util/os_error.h"
#include "util/utf8.h"

namespace kovel::shell::builtin {
namespace {

using nlohmann::json;

Result<json> base_directory(CommandContext& context) {
  const std::string name = context.args().text("directory");
  const auto directory = platform::base_directory(name, config::identifier);
  // A directory whose name is not UTF-8 could not reach the page intact.
  if (!directory || !utf8::is_valid(*directory))
    return command_error(context, fmt::format("{} is not known here", name));
  return json(*directory);
}

Result<std::string> current_directory() {
  const std::unique_ptr<char, decltype(&std::free)> here(getcwd(nullptr, 0), std::free);
  if (!here) return os_failure(errno);
  return std::string(here.get());
}

Result<json> resolve(CommandContext& context) {
  const auto paths = path_list_argument(context, "paths");
  const auto here = current_directory();
  if (!here) return command_error(context, fmt::format("the current directory is unknown: {}", here.error()));
  std::string resolved = posix_path::resolve(paths, *here);
  // The paths are UTF-8, so only the working folder's name can make the
  // answer otherwise, and such an answer could not reach the page intact.
  if (!utf8::is_valid(resolved)) return command_error(context, "the current directory's name is not UTF-8");
  return json(std::move(resolved));
}

Result<json> normalize(CommandContext& context) { return json(posix_path::normalize(path_argument(context, "path"))); }

Result<json> join(CommandContext& context) { return json(posix_path::join(path_list_argument(context, "paths"))); }

Result<json> dirname(CommandContext& context) { return json(posix_path::dirname(path_argument(context, "path"))); }

Result<json> extname(CommandContext& context) { return json(posix_path::extname(path_argument(context, "path"))); }

Result<json> basename(CommandContext& context) {
  const std::string path = path_argument(context, "path");
  const std::string suffix = context.args().optional_text("ext") ? path_argument(context, "ext") : std::string();
  return json(posix_path::basename(path, suffix));
}

Result<json> is_absolute(CommandContext& context) {
  return json(posix_path::is_absolute(path_argument(context, "path")));
}

constexpr CommandSpec commands[] = {
    {"path:base_directory", Runner::main_thread, base_directory},
    {"path:resolve", Runner::main_thread, resolve},
    {"path:normalize", Runner::main_thread, normalize},
    {"path:join", Runner::main_thread, join},
    {"path:dirname", Runner::main_thread, dirname},
    {"path:extname", Runner::main_thread, extname},
    {"path:basename", Runner::main_thread, basename},
    {"path:is_absolute", Runner::main_thread, is_absolute},
};

}  // namespace

std::span<const CommandSpec> path_builtin_commands() { return commands; }

}  // namespace kovel::shell::builtin
