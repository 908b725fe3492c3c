#include "terminal/session_environment.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>

namespace kovel::terminal {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> terminal_variables{{
    {"TERM", "xterm-256color"},
    {"COLORTERM", "truecolor"},
    {"TERM_PROGRAM", "KovelTerminal"},
}};

std::optional<std::string> existing_folder(const std::optional<std::string>& path) {
  if (!path || path->empty()) return std::nullopt;
  std::error_code failure;
  if (!fs::is_directory(*path, failure)) return std::nullopt;
  const fs::path absolute = fs::absolute(*path, failure);
  if (failure) return std::nullopt;
  return absolute.string();
}

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> passwd_home() {
  passwd entry{};
  passwd* found = nullptr;
  std::string buffer(16384, '\0');
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
    return std::nullopt;
  return std::string(found->pw_dir);
}

std::string own_folder() {
  std::error_code failure;
  const fs::path current = fs::current_path(failure);
  return failure ? std::string("/") : current.string();
}

bool is_replaced(std::string_view name) {
  if (name == "LINES" || name == "COLUMNS" || name == "PWD") return true;
  for (const auto& [replaced, value] : terminal_variables) {
    if (name == replaced) return true;
  }
  return false;
}

// A shell takes PWD for its folder's name when it leads to the same folder;
// some tidy it as text, which must not lead elsewhere.
std::string shown_folder(const std::string& directory) {
  const fs::path tidy = fs::path(directory).lexically_normal();
  std::error_code failure;
  if (fs::equivalent(tidy, directory, failure)) return tidy.string();
  const fs::path resolved = fs::canonical(directory, failure);
  return failure ? directory : resolved.string();
}

}  // namespace

std::string working_directory(const std::optional<std::string>& wanted) {
  if (auto folder = existing_folder(wanted)) return *folder;
  if (auto folder = existing_folder(variable("HOME"))) return *folder;
  if (auto folder = existing_folder(passwd_home())) return *folder;
  return own_folder();
}

std::vector<std::string> session_environment(const std::vector<std::string>& base, const std::string& directory) {
  std::vector<std::string> environment;
  for (const std::string& entry : base) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos || is_replaced(std::string_view(entry).substr(0, equals))) continue;
    environment.push_back(entry);
  }
  environment.push_back("PWD=" + shown_folder(directory));
  for (const auto& [name, value] : terminal_variables)
    environment.push_back(std::string(name) + "=" + std::string(value));
  return environment;
}

}  // namespace kovel::terminal
