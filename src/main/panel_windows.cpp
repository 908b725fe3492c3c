#include "main/panel_windows.h"

#include <algorithm>

#include "config/build_settings.h"
#include "main/page_globals.h"
#include "platform/process.h"
#include "util/url.h"

namespace kovel::app {
namespace {

struct AddressTexts {
  std::string_view no_panel;
  std::string_view bad;
  std::string_view foreign;
};

constexpr AddressTexts open_window_texts = {"kovel_open_window: no panel address", "kovel_open_window: bad address",
                                            "kovel_open_window: foreign host refused"};
constexpr AddressTexts app_window_texts = {"kovel_open_app_window: no panel address", "bad address",
                                           "foreign host refused"};

// An https address on the compiled start address's host, in its normalised form.
Result<std::string> platform_address(std::string_view wanted, const AddressTexts& texts) {
  const auto start = url::parse(config::start_url);
  if (!start) return error(std::string(texts.no_panel));
  const auto address = url::parse(wanted);
  if (!address) return error(std::string(texts.bad));
  if (address->scheme() != "https" || !address->has_host() || address->hostname() != start->hostname())
    return error(std::string(texts.foreign));
  return address->href();
}

shell::LogicalSize panel_size(std::optional<double> width, std::optional<double> height) {
  return {std::clamp(width.value_or(1280.0), 480.0, 7680.0), std::clamp(height.value_or(800.0), 360.0, 4320.0)};
}

Result<nlohmann::json> open_window(shell::CommandContext& context) {
  const std::string wanted = context.args().text("url");
  const auto width = context.args().optional_number("width");
  const auto height = context.args().optional_number("height");
  const auto label_wanted = context.args().optional_text("label");
  const auto title = context.args().optional_text("title");

  auto address = platform_address(wanted, open_window_texts);
  if (!address) return error(address.error());
  const std::string label = clean_window_label(label_wanted);
  shell::Backend& backend = context.app().backend();
  if (backend.has_window(label)) {
    (void)backend.window_op(label, shell::WindowOp::show);
    (void)backend.window_op(label, shell::WindowOp::focus);
    return nlohmann::json(nullptr);
  }
  const std::string panel_address = url::parse(config::start_url)->href();
  shell::WindowSpec spec;
  spec.label = label;
  spec.address = std::move(address).value();
  spec.title = title.value_or(std::string(default_window_title));
  spec.inner_size = panel_size(width, height);
  spec.focused = true;
  spec.initialization_script = panel_script(panel_address);
  if (auto built = backend.create_window(spec); !built) return error(built.error());
  (void)backend.window_op(label, shell::WindowOp::focus);
  return nlohmann::json(nullptr);
}

Result<nlohmann::json> open_app_window(shell::CommandContext& context) {
  const std::string wanted = context.args().text("url");
  auto address = platform_address(wanted, app_window_texts);
  if (!address) return error(address.error());
  auto program = platform::own_executable_path();
  if (!program) return error(program.error());
  auto started =
      platform::start_detached({std::move(program).value(), std::move(address).value()}, platform::Output::inherit);
  if (!started) return error(started.error());
  return nlohmann::json(nullptr);
}

const shell::CommandSpec commands[] = {
    {"kovel_open_window", shell::Runner::async, open_window},
    {"kovel_open_app_window", shell::Runner::main_thread, open_app_window},
};

}  // namespace

std::string clean_window_label(std::optional<std::string_view> wanted) {
  std::string label;
  for (const char c : wanted.value_or("")) {
    if (label.size() == 48) break;
    const bool kept =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (kept) label += c;
  }
  return label.empty() ? std::string("kovel-game") : label;
}

std::span<const shell::CommandSpec> panel_window_commands() { return commands; }

}  // namespace kovel::app
