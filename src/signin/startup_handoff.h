// The start-up hand-off: a shared record left by another of the platform's
// programs becomes a fresh session for the main window's first page, under
// the device lock, before any window exists.
#pragma once

#include <string>
#include <string_view>

namespace kovel::signin {

// Why no hand-off took place.
enum class StartOutcome { NoRecord, Refused, Offline, Busy, NoVault };

std::string_view start_outcome_word(StartOutcome outcome);

// The session hand-off address for the start address, or the start address
// itself when the switch is off or anything stands in the way; one log line
// either way. Sets last_seen_signout from the marker when the switch is on.
std::string startup_handoff(std::string_view start_address);

}  // namespace kovel::signin
