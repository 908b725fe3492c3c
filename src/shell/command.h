// A command as modules register it: a name, the thread it runs on, and a
// plain handler that reads its arguments and answers a value or an error.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "shell/app_handle.h"
#include "shell/arguments.h"
#include "shell/async_runtime.h"
#include "shell/call.h"
#include "shell/state_registry.h"
#include "util/result.h"

namespace kovel::shell {

enum class Runner {
  main_thread,  // the whole body runs inside the dispatch
  async,        // a task of the async runtime; blocking work goes to its blocking pool
  blocking,     // the whole body runs on the blocking pool: it reads files, walks /proc or runs programs
};

// What a handler sees of its call. Accessors throw CallError, which the
// command layer turns into the call's error text; so do the helpers that
// read one argument. A handler's own body refuses by returning its error.
class CommandContext {
 public:
  CommandContext(const Call& call, const AppHandle& app, const StateRegistry& states, AsyncRuntime& runtime)
      : call_(call),
        app_(app),
        states_(states),
        runtime_(runtime),
        arguments_(call.command, call.payload, call.decoded_data ? &*call.decoded_data : nullptr) {}

  std::string_view command() const { return call_.command; }
  const Arguments& args() const { return arguments_; }
  const AppHandle& app() const { return app_; }
  AsyncRuntime& runtime() const { return runtime_; }

  // The label of the window that holds the calling webview.
  const std::string& window_label() const;
  const std::optional<config::CallOrigin>& calling_page() const { return call_.origin; }

  // The family's managed state; key names it in the error when it was never registered.
  template <class T>
  std::shared_ptr<Guarded<T>> state(std::string_view key) const {
    auto state = states_.find<T>();
    if (!state) throw CallError(state_not_managed_text(key));
    return state;
  }

 private:
  std::string state_not_managed_text(std::string_view key) const;

  const Call& call_;
  const AppHandle& app_;
  const StateRegistry& states_;
  AsyncRuntime& runtime_;
  Arguments arguments_;
};

// A refusal that a handler returns: its command's name, then the reason.
inline Error command_error(const CommandContext& context, std::string_view reason) {
  return error(fmt::format("{}: {}", context.command(), reason));
}

using Handler = Result<nlohmann::json> (*)(CommandContext& context);

// How a command's "data" argument may reach it.
enum class DataArgument {
  json,    // as the page sent it
  base64,  // base64 text by the chunk rules, which the bridge may decode itself
};

struct CommandSpec {
  std::string_view name;
  Runner runner;
  Handler handler;
  DataArgument data = DataArgument::json;
};

}  // namespace kovel::shell
