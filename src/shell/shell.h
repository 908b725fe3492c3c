// The shell's core: admission, dispatch, managed states, the async runtime
// and the reaper of the children that run on by themselves, over whichever
// window backend runs the program.
#pragma once

#include <memory>

#include "config/access_table.h"
#include "shell/app_handle.h"
#include "shell/async_runtime.h"
#include "shell/dispatcher.h"
#include "shell/state_registry.h"

namespace kovel::platform {
class ChildReaper;
}

namespace kovel::shell {

struct RuntimeSize {
  std::size_t task_threads = 4;
  std::size_t blocking_threads = 64;
};

class Shell {
 public:
  Shell(std::shared_ptr<Backend> backend, const config::AccessTable& access, RuntimeSize size = {});
  ~Shell();

  StateRegistry& states() { return states_; }
  Dispatcher& dispatcher() { return dispatcher_; }
  AsyncRuntime& runtime() { return runtime_; }
  const AppHandle& app() const { return app_; }
  const config::AccessTable& access() const { return access_; }

  // Answers every call exactly once: refused by the access table, taken by
  // a command, or "Command {} not found".
  void invoke(Call call, const config::CallOrigin& origin);

 private:
  AppHandle app_;
  const config::AccessTable& access_;
  // Ends after the runtime, whose tasks may start children while they finish.
  std::unique_ptr<platform::ChildReaper> reaper_;
  StateRegistry states_;
  Dispatcher dispatcher_;
  // Declared last so that it ends first: the tasks it lets finish call the
  // dispatcher and use the states.
  AsyncRuntime runtime_;
};

}  // namespace kovel::shell
