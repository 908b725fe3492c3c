#include "bodrin/program_launch.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "bodrin/installed_locations.h"
#include "bodrin/installed_programs.h"
#include "bodrin/launch_folders.h"
#include "bodrin/windows_path.h"
#include "downloads/download_files.h"
#include "platform/process.h"
#include "util/os_error.h"
#include "util/unicode_case.h"

namespace kovel::bodrin {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view not_installed = "not installed";

bool names_the_product(std::string_view path) {
  const std::string lowered = lower_case(path);
  return lowered.find("kovel") != std::string::npos || lowered.find("\u06A9\u0648\u0648\u0644") != std::string::npos;
}

// An ".exe" that is no uninstaller (which also covers "uninstall...").
bool qualifies_as_program(std::string_view file_name) {
  const std::string lowered = lower_case(file_name);
  return lowered.ends_with(".exe") && !lowered.starts_with("unins");
}

// Only the folder itself is searched; entries that cannot be read are passed over.
Result<fs::path> first_program_in(const fs::path& folder) {
  std::error_code failure;
  fs::directory_iterator entries(folder, failure);
  if (failure) return os_failure(failure.value());
  std::vector<fs::path> programs;
  for (; !failure && entries != fs::directory_iterator(); entries.increment(failure))
    if (qualifies_as_program(entries->path().filename().string())) programs.push_back(entries->path());
  if (programs.empty()) return error("no program in this folder");
  return *std::min_element(programs.begin(), programs.end());
}

// A path as the file system resolves it, or nothing when it cannot be.
std::optional<std::string> resolved(const fs::path& path) {
  std::error_code failure;
  fs::path real = fs::canonical(path, failure);
  if (failure) return std::nullopt;
  return real.string();
}

bool inside_an_installed_location(const fs::path& program) {
  const std::optional<std::string> real_program = resolved(program);
  if (!real_program) return false;
  std::vector<std::string> locations;
  for (const std::string& location : installed_locations())
    if (auto real = resolved(location)) locations.push_back(std::move(*real));
  const fs::path downloads = downloads::user_temporary_directory();
  const std::string real_downloads = resolved(downloads).value_or(downloads.lexically_normal().string());
  return launch_folder_admits(*real_program, locations, real_downloads);
}

// The file itself, or the folder's first program.
Result<fs::path> program_to_launch(std::string_view quoted_path) {
  const std::string_view path = windows_path::unquoted(quoted_path);
  if (!names_the_product(path)) return error("not a Kovel program");
  // No file's name holds a NUL, and the system would read the path only up to it.
  if (path.find('\0') != std::string_view::npos) return error(std::string(not_installed));
  const fs::path target(path);
  std::error_code failure;
  const fs::file_status status = fs::status(target, failure);
  if (failure || !fs::exists(status)) return error(std::string(not_installed));
  if (!fs::is_directory(status)) return target;
  return first_program_in(target);
}

}  // namespace

Result<void> launch_installed_program(std::string_view path) {
  const Result<fs::path> program = program_to_launch(path);
  if (!program) return error(program.error());
  if (!inside_an_installed_location(*program)) {
    remember_installed_locations(installed_programs_task());
    if (!inside_an_installed_location(*program)) return error(std::string(not_installed));
  }
  return platform::start_detached({"explorer.exe", program->string()}, platform::Output::inherit);
}

}  // namespace kovel::bodrin
