#include "util/fatal.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

namespace kovel {

void stop_fatally(std::string_view line) {
  fmt::print(stderr, "{}\n", line);
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace kovel
