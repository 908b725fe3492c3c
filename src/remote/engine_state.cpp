#include "remote/engine_state.h"

#include "util/unicode_text.h"

namespace kovel::remote {
namespace {

using nlohmann::json;

constexpr std::size_t min_password_characters = 8;
constexpr std::size_t max_password_bytes = 128;

// The first line (line feeds end lines, with a carriage return before one)
// that begins with "{" once its leading white space is gone.
std::string_view first_object_line(std::string_view output) {
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (trim_white_space(line).starts_with('{')) return line;
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return "{}";
}

}  // namespace

json engine_state(std::string_view output) {
  json state = json::parse(first_object_line(output), nullptr, false);
  if (!state.is_object()) state = json::object();
  state["installed"] = true;
  if (state.value("service", json()) != json(true)) state["id"] = nullptr;
  return state;
}

bool is_acceptable_password(std::string_view password) {
  // A NUL would cut the argument short on its way to the engine.
  if (password.find_first_of(std::string_view("\"'\0", 3)) != std::string_view::npos) return false;
  return password.size() <= max_password_bytes && character_count(password) >= min_password_characters;
}

}  // namespace kovel::remote
