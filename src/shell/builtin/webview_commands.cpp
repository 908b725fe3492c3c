#include "shell/builtin/webview_commands.h"

#include "shell/builtin/geometry_json.h"
#include "shell/builtin/window_target.h"

namespace kovel::shell::builtin {
namespace {

using nlohmann::json;

// [{"label","window_label"}], one webview per window.
Result<json> list(CommandContext& context) {
  json webviews = json::array();
  for (const std::string& label : context.app().backend().window_labels())
    webviews.push_back({{"label", label}, {"window_label", label}});
  return webviews;
}

template <json (*answer)(const LogicalRect&)>
Result<json> read_bounds(CommandContext& context) {
  auto bounds = context.app().backend().webview_bounds(target_label(context));
  if (!bounds) return command_error(context, bounds.error());
  return answer(*bounds);
}

Result<json> toggle_devtools(CommandContext& context) {
  if (auto toggled = context.app().backend().toggle_devtools(target_label(context)); !toggled)
    return command_error(context, toggled.error());
  return json();
}

constexpr Runner main = Runner::main_thread;

constexpr CommandSpec commands[] = {
    {"webview:list", main, list},
    {"webview:position", main, read_bounds<[](const LogicalRect& r) -> json { return r.position; }>},
    {"webview:size", main, read_bounds<[](const LogicalRect& r) -> json { return r.size; }>},
    {"webview:toggle_devtools", main, toggle_devtools},
};

}  // namespace

std::span<const CommandSpec> webview_builtin_commands() { return commands; }

}  // namespace kovel::shell::builtin
