#include "main/display_name.h"

#include "config/build_settings.h"
#include "platform/ui_language.h"

namespace kovel::app {

std::string display_name() {
  const bool persian = platform::primary_language(platform::user_interface_language()) == "fa";
  return std::string(persian ? config::persian_display_name : config::latin_display_name);
}

}  // namespace kovel::app
