#include "shell/gtk/builtin/menu_accelerator.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace kovel::shell::builtin {
namespace {

std::string folded(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = g_ascii_tolower(c);
  return lower;
}

std::optional<std::string_view> gtk_modifier(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> modifiers{{
      {"cmdorctrl", "<Control>"},
      {"commandorcontrol", "<Control>"},
      {"ctrl", "<Control>"},
      {"control", "<Control>"},
      {"cmd", "<Super>"},
      {"command", "<Super>"},
      {"super", "<Super>"},
      {"meta", "<Super>"},
      {"alt", "<Alt>"},
      {"option", "<Alt>"},
  }};
  const std::string lower = folded(name);
  if (lower == "shift") return "<Shift>";
  for (const auto& [written, gtk] : modifiers)
    if (lower == written) return gtk;
  return std::nullopt;
}

// The GDK key name for the key as written: one character, a common name
// ("Enter", "PageUp", "Plus"), or a GDK name itself ("F5", "KP_Add").
std::string gtk_key_name(std::string_view key) {
  if (key.size() == 1) {
    const gchar* name = gdk_keyval_name(gdk_unicode_to_keyval(g_ascii_tolower(key.front())));
    return name ? name : "";
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> common{{
      {"enter", "Return"},
      {"backspace", "BackSpace"},
      {"del", "Delete"},
      {"esc", "Escape"},
      {"pageup", "Page_Up"},
      {"pagedown", "Page_Down"},
      {"plus", "plus"},
      {"minus", "minus"},
      {"space", "space"},
      {"printscreen", "Print"},
      {"capslock", "Caps_Lock"},
  }};
  const std::string lower = folded(key);
  for (const auto& [written, gtk] : common)
    if (lower == written) return std::string(gtk);
  // GDK names are case-sensitive: "Tab", "Escape", "Up", "F12".
  std::string name(key);
  name.front() = g_ascii_toupper(name.front());
  return name;
}

}  // namespace

Result<Accelerator> read_accelerator(std::string_view text) {
  const auto refused = [&](std::string_view why) {
    return error(fmt::format("\"{}\" is not a keyboard accelerator: {}", text, why));
  };
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t plus = text.find('+', start);
    // A "+" right at the end is the key itself: "Ctrl++".
    if (plus == std::string_view::npos || plus + 1 == text.size()) {
      parts.push_back(text.substr(start));
      break;
    }
    parts.push_back(text.substr(start, plus - start));
    start = plus + 1;
  }
  const std::string_view key = parts.back();
  if (key.empty()) return refused("it names no key");
  if (gtk_modifier(key)) return refused("it names no key after its modifiers");

  std::string accelerator;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto modifier = gtk_modifier(parts[i]);
    if (!modifier) return refused(fmt::format("\"{}\" is not a modifier", parts[i]));
    accelerator += *modifier;
  }
  accelerator += gtk_key_name(key);

  Accelerator parsed;
  gtk_accelerator_parse(accelerator.c_str(), &parsed.key, &parsed.modifiers);
  if (parsed.key == 0) return refused(fmt::format("\"{}\" is not a key", key));
  return parsed;
}

}  // namespace kovel::shell::builtin
