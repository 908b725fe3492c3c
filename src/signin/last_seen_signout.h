// The sign-out marker value (milliseconds since the Unix epoch) that this
// process last acted on; 0 at start. The start-up hand-off and
// kovel_signin_forget_here set it, the signed-out-elsewhere check raises it.
#pragma once

#include <atomic>
#include <cstdint>

namespace kovel::signin {

inline std::atomic<std::int64_t> last_seen_signout{0};

}  // namespace kovel::signin
