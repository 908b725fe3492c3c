/*
 * Turns the system clock's reading into a millisecond count and clamps a negative one, from before
 * 1970, to zero.
 */
#include "shared-signin/src/clock.h"

#include <algorithm>
#include <chrono>

namespace kovel::shared_signin {

std::int64_t now_unix_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return std::max<std::int64_t>(milliseconds, 0);
}

}  // namespace kovel::shared_signin
