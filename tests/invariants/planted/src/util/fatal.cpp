#include "util/fatal.h"

#include <cstdlib>

namespace kovel {

void stop_fatally(std::string_view) {
  std::abort();  // reported: the exemption is for the fatal stop itself
  std::_Exit(1);
}

}  // namespace kovel
