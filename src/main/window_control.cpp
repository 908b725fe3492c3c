#include "main/window_control.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kovel::app {
namespace {

using shell::WindowOp;

struct Step {
  WindowOp op;
  bool decides;  // its failure is the answer; the others' failures are ignored
};

struct Operation {
  std::string_view word;
  std::vector<Step> steps;
};

const std::array<Operation, 9> operations = {{
    {"close", {{WindowOp::close, true}}},
    {"front", {{WindowOp::show, false}, {WindowOp::focus, true}}},
    {"ontop", {{WindowOp::keep_above, true}}},
    {"notontop", {{WindowOp::stop_keeping_above, true}}},
    {"framed", {{WindowOp::decorate, true}}},
    {"frameless", {{WindowOp::undecorate, true}}},
    {"maximize", {{WindowOp::maximize, true}}},
    {"minimize", {{WindowOp::minimize, true}}},
    {"fullscreen", {{WindowOp::enter_fullscreen, true}}},
}};

shell::LogicalSize requested_size(std::optional<double> width, std::optional<double> height) {
  return {std::clamp(width.value_or(1280.0), 320.0, 7680.0), std::clamp(height.value_or(800.0), 240.0, 4320.0)};
}

Result<nlohmann::json> answer(const Result<void>& decided) {
  if (!decided) return error(decided.error());
  return nlohmann::json(nullptr);
}

// "size": leave full screen and the maximised state, size the content, centre.
Result<nlohmann::json> resize(shell::Backend& backend, const std::string& label, shell::LogicalSize size) {
  (void)backend.window_op(label, WindowOp::leave_fullscreen);
  (void)backend.window_op(label, WindowOp::unmaximize);
  if (auto sized = backend.set_inner_size(label, size); !sized) return answer(sized);
  (void)backend.window_op(label, WindowOp::center);
  return nlohmann::json(nullptr);
}

Result<nlohmann::json> window_ctl(shell::CommandContext& context) {
  const std::string& label = context.window_label();
  const std::string op = context.args().text("op");
  const std::optional<double> width = context.args().optional_number("width");
  const std::optional<double> height = context.args().optional_number("height");
  shell::Backend& backend = context.app().backend();
  if (op == "size") return resize(backend, label, requested_size(width, height));
  const auto found = std::find_if(operations.begin(), operations.end(),
                                  [&](const Operation& operation) { return operation.word == op; });
  if (found == operations.end()) return error("kovel_window_ctl: unknown op");
  Result<void> decided;
  for (const Step& step : found->steps) {
    Result<void> done = backend.window_op(label, step.op);
    if (step.decides) decided = std::move(done);
  }
  return answer(decided);
}

const shell::CommandSpec commands[] = {
    {"kovel_window_ctl", shell::Runner::async, window_ctl},
};

}  // namespace

std::span<const shell::CommandSpec> window_control_commands() { return commands; }

}  // namespace kovel::app
