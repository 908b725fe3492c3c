// The program's entry point. The windows come with the GTK backend; until
// then the program builds its configuration and says what it would open.
#include <cstdio>

#include <fmt/format.h>

#include "config/access_table.h"
#include "config/start_address.h"
#include "main/display_name.h"

int main(int argc, char** argv) {
  const auto access = kovel::config::build_access_table();
  if (!access) {
    fmt::print(stderr, "configuration: {}\n", access.error());
    return 101;
  }
  const std::string start = kovel::config::deep_link_start_address(
      argc > 1 ? std::optional<std::string_view>(argv[1]) : std::nullopt);
  fmt::print(stderr, "{}: the window layer is not built yet; the main window would open {}\n",
             kovel::app::display_name(), start);
  return 0;
}
