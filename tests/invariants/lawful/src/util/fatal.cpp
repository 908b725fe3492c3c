#include "util/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace kovel {

void stop_fatally(std::string_view line) {
  std::fputs(line.data(), stderr);
  std::_Exit(1);
}

}  // namespace kovel
