#include "shell/builtin/path_arguments.h"

#include "util/utf8.h"

namespace kovel::shell::builtin {
namespace {

// What is wrong with the path, or nothing.
std::string_view flaw(std::string_view path) {
  if (!utf8::is_valid(path)) return "is not valid UTF-8";
  if (path.find('\0') != std::string_view::npos) return "holds a NUL character";
  return {};
}

}  // namespace

std::string path_argument(const CommandContext& context, std::string_view key) {
  std::string path = context.args().text(key);
  if (const auto found = flaw(path); !found.empty())
    throw CallError(fmt::format("{}: `{}` {}", context.command(), key, found));
  return path;
}

std::vector<std::string> path_list_argument(const CommandContext& context, std::string_view key) {
  std::vector<std::string> paths = context.args().text_list(key);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (const auto found = flaw(paths[i]); !found.empty())
      throw CallError(fmt::format("{}: `{}` item {} {}", context.command(), key, i, found));
  }
  return paths;
}

}  // namespace kovel::shell::builtin
