#include "platform/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace kovel::platform {

bool is_executable_file(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> find_program(std::string_view name) {
  if (name.starts_with('/')) return std::string(name);
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  const char* search_path = std::getenv("PATH");
  // The C library's own search uses this list when PATH is unset.
  std::string_view directories = search_path ? search_path : "/bin:/usr/bin";
  for (;;) {
    const std::size_t colon = directories.find(':');
    const std::string_view directory = directories.substr(0, colon);
    // An empty or relative entry would search the current folder.
    if (directory.starts_with('/')) {
      std::string candidate(directory);
      candidate.append("/").append(name);
      if (is_executable_file(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    directories.remove_prefix(colon + 1);
  }
}

}  // namespace kovel::platform
