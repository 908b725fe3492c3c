// Where an installed program may be launched from: inside a location that
// the installed-programs list gives, and never inside the download folders,
// whatever the list says (an entry of the user's own registry can name any
// folder). Windows path rules on both sides.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kovel::bodrin {

bool launch_folder_admits(std::string_view program, std::span<const std::string> locations,
                          std::string_view download_folders);

}  // namespace kovel::bodrin
