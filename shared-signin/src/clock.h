// The wall clock that stamps the sign-out marker and the shared record.
#pragma once

#include <cstdint>

namespace kovel::shared_signin {

// Milliseconds since 1970-01-01T00:00:00 UTC, truncated; 0 for any time
// before that.
std::int64_t now_unix_ms();

}  // namespace kovel::shared_signin
