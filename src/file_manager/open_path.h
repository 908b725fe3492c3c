// Opening an entry with the desktop's choice of program, through xdg-open.
#pragma once

#include <string_view>

#include "util/result.h"

namespace kovel::file_manager {

// Starts xdg-open on the path made absolute, so that it can never be read
// as an option ("-x") or an address ("https://a"), and does not wait for
// it. "program not found" when there is no xdg-open.
Result<void> open_path(std::string_view path);

}  // namespace kovel::file_manager
