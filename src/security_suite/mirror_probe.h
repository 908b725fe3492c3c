// Whether the signature mirror on the platform's web origin answers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace kovel::security_suite {

// The platform's web origin followed by "/clamav".
std::string mirror_address();

// "-q" first, so that no curl configuration of the user's can add redirects
// or turn certificate checks off; curl gives up after 5 s by itself.
std::vector<std::string> probe_argv(const std::string& address);

// Online only when curl printed exactly "200", white space aside.
bool is_online(std::string_view output);

// curl's own 5 s with room to start and end; it prints three digits.
inline constexpr platform::CaptureLimits curl_limits{std::chrono::seconds(8), std::size_t{64} * 1024};

// Runs curl against the mirror; offline when it cannot run or passes a limit.
bool probe_mirror(const std::string& address, const platform::CaptureLimits& limits = curl_limits);

}  // namespace kovel::security_suite
