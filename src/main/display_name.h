// The application's name as windows and pages show it.
#pragma once

#include <string>

namespace kovel::app {

// Persian script for a Persian interface language, else the Latin form.
// Reads the language anew on every call.
std::string display_name();

}  // namespace kovel::app
