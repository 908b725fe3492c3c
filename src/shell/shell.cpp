#include "shell/shell.h"

#include <fmt/format.h>

#include "platform/child_reaper.h"
#include "shell/resource_table.h"

namespace kovel::shell {

Shell::Shell(std::shared_ptr<Backend> backend, const config::AccessTable& access, RuntimeSize size)
    : app_(std::move(backend)),
      access_(access),
      reaper_(std::make_unique<platform::ChildReaper>()),
      dispatcher_(states_, runtime_),
      runtime_(size.task_threads, size.blocking_threads) {
  states_.manage(std::make_shared<Guarded<ResourceTable>>());
}

Shell::~Shell() = default;

void Shell::invoke(Call call, const config::CallOrigin& origin) {
  // A webview outside every window matches no window pattern.
  const std::string_view window = call.window_label ? std::string_view(*call.window_label) : std::string_view();
  const auto admitted = access_.admit(call.command, window, call.webview_label, origin);
  if (!admitted) {
    call.reply.reject(admitted.error());
    return;
  }
  call.origin = origin;
  if (dispatcher_.dispatch(std::move(call), app_)) return;
  // dispatch takes a call only when it has a handler for it.
  call.reply.reject(fmt::format("Command {} not found", call.command));  // NOLINT(bugprone-use-after-move)
}

}  // namespace kovel::shell
