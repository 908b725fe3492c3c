#include "platform/ui_language.h"

#include <cstdlib>

namespace kovel::platform {
namespace {

std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

}  // namespace

std::string user_interface_language() {
  // LANGUAGE is a priority list such as "fa:en".
  const std::string_view languages = variable("LANGUAGE");
  const std::string_view first = languages.substr(0, languages.find(':'));
  if (!first.empty()) return std::string(first);
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string_view value = variable(name);
    if (!value.empty()) return std::string(value);
  }
  return {};
}

std::string primary_language(std::string_view locale) {
  const std::size_t end = locale.find_first_of("_-.@");
  std::string primary(locale.substr(0, end));
  for (char& c : primary)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return primary;
}

}  // namespace kovel::platform
