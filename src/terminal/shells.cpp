#include "terminal/shells.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/program_search.h"
#include "util/unicode_case.h"

namespace kovel::terminal {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json entry_of(const std::string& path) {
  const std::string program = fs::path(path).filename().string();
  if (program == "pwsh") return {{"id", "pwsh"}, {"name", "shell-ps7"}, {"path", path}};
  return {{"id", program}, {"name", "shell-" + program}, {"path", path}};
}

// Shells that only refuse a log-in.
bool refuses_login(const fs::path& path) {
  const std::string program = path.filename().string();
  return program == "nologin" || program == "false";
}

std::string canonical_text(const std::string& path) {
  std::error_code failure;
  const fs::path canonical = fs::canonical(path, failure);
  return failure ? path : canonical.string();
}

}  // namespace

std::string login_shell() {
  passwd entry{};
  passwd* found = nullptr;
  std::string buffer(16384, '\0');
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_shell &&
      *found->pw_shell)
    return found->pw_shell;
  if (const char* shell = std::getenv("SHELL"); shell && *shell) return shell;
  return "/bin/sh";
}

json shell_entries(const std::string& login, const fs::path& shells_file) {
  json shells = json::array({entry_of(login)});
  std::set<std::string> listed{canonical_text(login)};
  std::ifstream in(shells_file);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::string path = line.substr(start, line.find_last_not_of(" \t\r") + 1 - start);
    if (!path.starts_with('/') || refuses_login(path) || !platform::is_executable_file(path)) continue;
    if (!listed.insert(canonical_text(path)).second) continue;
    shells.push_back(entry_of(path));
  }
  return shells;
}

std::optional<std::string> shell_argument(std::string_view program) {
  if (lower_case(program).ends_with("pwsh")) return "-NoLogo";
  return std::nullopt;
}

}  // namespace kovel::terminal
