#include "main/page_ready.h"

#include <atomic>

#include <fmt/format.h>

#include "main/main_window.h"
#include "shell/own_page.h"

namespace kovel::app {
namespace {

std::atomic<bool> page_ready{false};

Result<nlohmann::json> app_ready(shell::CommandContext& context) {
  if (!shell::own_page_check(context)) return error("ready: not the application's own page");
  page_ready.exchange(true);
  return nlohmann::json(nullptr);
}

Result<nlohmann::json> gate_open(shell::CommandContext& context) {
  const std::string& label = context.window_label();
  shell::Backend& backend = context.app().backend();
  if (!shell::own_page_check(context)) return error("gate: not the application's own page");
  if (auto shown = backend.window_op(label, shell::WindowOp::show); !shown) return error(shown.error());
  return nlohmann::json(nullptr);
}

const shell::CommandSpec commands[] = {
    {"kovel_app_ready", shell::Runner::main_thread, app_ready},
    {"kovel_gate_open", shell::Runner::main_thread, gate_open},
    {"kovel_gate_show", shell::Runner::main_thread, gate_open},
};

}  // namespace

std::span<const shell::CommandSpec> page_ready_commands() { return commands; }

namespace {

using Clock = std::chrono::steady_clock;

void close_splash(shell::Backend& backend, Clock::time_point start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  fmt::print(stderr, "splash: closed after {} ms ({})\n", elapsed.count(),
             page_ready.load() ? "page ready" : "timeout");
  (void)backend.window_op(main_window_label, shell::WindowOp::show);
  (void)backend.window_op(main_window_label, shell::WindowOp::focus);
  if (backend.has_window("splash")) (void)backend.window_op("splash", shell::WindowOp::close);
}

// Counted in the timers' own time: `left` is what remains until the maximum.
void look_again(shell::Backend& backend, Clock::time_point start, std::chrono::milliseconds poll,
                std::chrono::milliseconds left) {
  if (page_ready.load() || left <= std::chrono::milliseconds::zero()) return close_splash(backend, start);
  // The backend keeps its timers, so it outlives them.
  backend.run_after(poll, [&backend, start, poll, left] { look_again(backend, start, poll, left - poll); });
}

}  // namespace

void close_splash_when_ready(shell::Backend& backend, SplashTiming timing) {
  const Clock::time_point start = Clock::now();
  const std::chrono::milliseconds left = timing.maximum - timing.minimum;
  backend.run_after(timing.minimum,
                    [&backend, start, poll = timing.poll, left] { look_again(backend, start, poll, left); });
}

}  // namespace kovel::app
