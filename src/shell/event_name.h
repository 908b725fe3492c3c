// Which texts can name an event: letters, digits, "-", "/", ":" and "_".
#pragma once

#include <algorithm>
#include <string_view>

namespace kovel::shell {

inline bool is_event_name(std::string_view name) {
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  };
  return !name.empty() && std::all_of(name.begin(), name.end(), allowed);
}

}  // namespace kovel::shell
