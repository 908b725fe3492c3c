// Starting an installed program from its file or its installation folder,
// through the Windows shell's "explorer.exe". Builds on platform/process.
#pragma once

#include <string_view>

#include "util/result.h"

namespace kovel::bodrin {

// Checks, in order, that the path names the product, that it exists, and
// for a folder that it holds a program (an ".exe" that is no uninstaller,
// the first in path order); holds the program to the installed programs'
// locations (asking the registry again when the remembered list does not
// hold it); and starts it without waiting. Fails with the first check's text.
Result<void> launch_installed_program(std::string_view path);

}  // namespace kovel::bodrin
