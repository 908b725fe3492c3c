// The rule that turns a page's file name into the name of a download file:
// only a plain, short name with an installer's ending gets through, so no
// page can point a download outside its folder.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace kovel::downloads {

// The cleaned name with its case kept, or "bad installer name" or
// "unsupported installer kind".
Result<std::string> installer_name_check(std::string_view page_name);

// Whether `name` ends with `ending`, compared in ASCII lower case.
bool has_ending(std::string_view name, std::string_view ending);

}  // namespace kovel::downloads
