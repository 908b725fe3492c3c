#include "main/speech.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "util/unicode_text.h"

namespace kovel::app {
namespace {

using nlohmann::json;

constexpr std::string_view speech_program = "spd-say";
constexpr std::size_t max_spoken_characters = 400;

// The speech program when `which` finds it; asked afresh on every call.
std::optional<std::string> tts_backend_probe() {
  const auto probe = platform::run_and_wait({"which", std::string(speech_program)}, platform::Output::discard);
  if (!probe || probe->exit_code != 0) return std::nullopt;
  return std::string(speech_program);
}

// Silences whatever is being spoken; how that run ends changes nothing.
void stop_speaking(const std::string& backend) {
  (void)platform::run_and_wait({backend, "-C"}, platform::Output::inherit);
}

// The program's rate for a rate around 1.0: -90 .. 100 once the rate is
// clamped. In single precision, as the rate arrives.
std::string rate_value(float rate) {
  const float clamped = std::min(2.0f, std::max(0.1f, rate));
  return std::to_string(static_cast<int>(std::round((clamped - 1.0f) * 100.0f)));
}

// "fa-IR" and "fa_IR" speak as "fa".
std::string language_part(std::string_view lang) { return std::string(lang.substr(0, lang.find_first_of("-_"))); }

struct AvailabilityCache {
  bool probed = false;
  bool available = false;
};
AvailabilityCache availability;  // only the main thread touches it

Result<json> tts_available(shell::CommandContext&) {
  if (!availability.probed) {
    availability.available = tts_backend_probe().has_value();
    availability.probed = true;
  }
  return json(availability.available);
}

Result<json> tts_speak(shell::CommandContext& context) {
  const std::string text = context.args().text("text");
  const std::optional<std::string> lang = context.args().optional_text("lang");
  const float rate = context.args().f32_or("rate", 1.0f);

  const std::optional<std::string> backend = tts_backend_probe();
  if (!backend) return error("no tts backend");
  const std::string_view spoken = first_characters(text, max_spoken_characters);
  if (trim_white_space(spoken).empty()) return json(nullptr);
  stop_speaking(*backend);

  std::vector<std::string> argv{*backend, "-r", rate_value(rate)};
  if (lang) {
    argv.emplace_back("-l");
    argv.push_back(language_part(*lang));
  }
  argv.emplace_back(spoken);
  const Result<void> started = platform::start_detached(argv, platform::Output::discard);
  if (!started) return error(started.error());
  return json(nullptr);
}

Result<json> tts_stop(shell::CommandContext&) {
  if (const std::optional<std::string> backend = tts_backend_probe()) stop_speaking(*backend);
  return json(nullptr);
}

constexpr shell::CommandSpec commands[] = {
    {"tts_available", shell::Runner::main_thread, tts_available},
    {"tts_speak", shell::Runner::main_thread, tts_speak},
    {"tts_stop", shell::Runner::main_thread, tts_stop},
};

}  // namespace

std::span<const shell::CommandSpec> speech_commands() { return commands; }

}  // namespace kovel::app
