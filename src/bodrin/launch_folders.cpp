#include "bodrin/launch_folders.h"

#include <algorithm>

#include "bodrin/windows_path.h"

namespace kovel::bodrin {

bool launch_folder_admits(std::string_view program, std::span<const std::string> locations,
                          std::string_view download_folders) {
  if (windows_path::is_inside(program, download_folders)) return false;
  return std::any_of(locations.begin(), locations.end(),
                     [&](const std::string& location) { return windows_path::is_inside(program, location); });
}

}  // namespace kovel::bodrin
