#include "main/installer_language.h"

#include <charconv>

#include "config/build_settings.h"
#include "platform/process.h"
#include "util/unicode_text.h"
#include "util/utf8.h"

namespace kovel::app {

std::vector<std::string> maker_names(std::optional<std::string_view> publisher, std::string_view identifier) {
  std::vector<std::string> makers;
  if (publisher) makers.emplace_back(*publisher);
  const std::size_t first_dot = identifier.find('.');
  if (first_dot != std::string_view::npos) {
    const std::string_view rest = identifier.substr(first_dot + 1);
    makers.emplace_back(rest.substr(0, rest.find('.')));
  }
  return makers;
}

std::optional<std::uint32_t> language_identifier(std::string_view reg_output) {
  const std::string decoded = utf8::replace_invalid(reg_output);
  std::string_view word = last_word(decoded);
  if (word.starts_with('+')) word.remove_prefix(1);
  std::uint32_t number = 0;
  const auto [end, failure] = std::from_chars(word.data(), word.data() + word.size(), number);
  if (failure != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return number;
}

std::string language_code(std::uint32_t language_identifier) {
  switch (language_identifier & 0x3FF) {
    case 0x29:
      return "fa";
    case 0x09:
      return "en";
    case 0x01:
      return "ar";
    default:
      return "";
  }
}

std::string installer_language_of(std::span<const std::string> makers, std::string_view product_name) {
  for (const std::string& maker : makers) {
    std::string key = "HKCU\\Software\\" + maker + "\\" + std::string(product_name);
    const auto query =
        platform::run_and_wait({"reg", "query", std::move(key), "/v", "Installer Language"}, platform::Output::capture);
    if (!query) continue;
    // The exit status says nothing more than the output does.
    if (const auto identifier = language_identifier(query->output)) return language_code(*identifier);
  }
  return "";
}

std::string installer_language() {
  // This build's configuration names no publisher.
  const std::vector<std::string> makers = maker_names(std::nullopt, config::identifier);
  return installer_language_of(makers, config::product_name);
}

}  // namespace kovel::app
