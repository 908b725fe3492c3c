#include "remote/engine.h"

#include <cstdlib>
#include <system_error>

#include "platform/process.h"
#include "util/utf8.h"

namespace kovel::remote {
namespace {

namespace fs = std::filesystem;

// The variable's value as a folder to look in. An empty or relative value
// would make the engine be looked for in the working directory, which
// anyone may have chosen, so it forms no base.
std::optional<fs::path> program_files_folder(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value || !utf8::is_valid(value)) return std::nullopt;
  fs::path folder(value);
  if (!folder.is_absolute()) return std::nullopt;
  return folder;
}

}  // namespace

std::vector<fs::path> engine_candidates() {
  std::vector<fs::path> candidates;
  if (const auto own = platform::own_executable_path())
    candidates.push_back(fs::path(*own).parent_path() / "engine" / "kovelremotedesktop.exe");
  for (const char* variable : {"ProgramFiles", "ProgramW6432"}) {
    const std::optional<fs::path> folder = program_files_folder(variable);
    if (!folder) continue;
    candidates.push_back(*folder / "KovelRemoteDesktop" / "KovelRemoteDesktop.exe");
    candidates.push_back(*folder / "KovelRemoteDesktop" / "kovelremotedesktop.exe");
  }
  return candidates;
}

std::optional<fs::path> find_engine() {
  for (const fs::path& candidate : engine_candidates()) {
    std::error_code ignored;
    if (fs::exists(candidate, ignored)) return candidate;
  }
  return std::nullopt;
}

std::string engine_not_installed() { return "engine not installed"; }

}  // namespace kovel::remote
