/*
 * Hands a path to xdg-open as a single argument, with no shell in between.
 */
#include "file_manager/open_path.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "file_manager/path_split.h"
#include "platform/process.h"
#include "util/os_error.h"

namespace kovel::file_manager {

Result<void> open_path(std::string_view path) {
  std::string absolute(path);
  if (!absolute.starts_with('/')) {
    const std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), std::free);
    if (!here) return os_failure(errno);
    // From "/home/u", "-x" becomes "/home/u/-x". The path is joined as text; links and ".." stay
    // unresolved.
    absolute = join_path(here.get(), path);
  }
  return platform::start_detached({"xdg-open", absolute}, platform::Output::discard);
}

}  // namespace kovel::file_manager
