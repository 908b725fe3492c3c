// The session hand-off address: a page of the platform that signs the page
// in with a one-time ticket and then continues to a path on the platform's
// own origin.
#pragma once

#include <string>
#include <string_view>

namespace kovel::shared_signin {

// Every UTF-8 byte but ASCII letters, digits and "-._~" as "%" and two
// upper-case hexadecimal digits.
std::string percent_encode(std::string_view text);

// A page address reduced to a path on the platform's own origin, always
// beginning with exactly one "/": the scheme and host are dropped, and the
// query and fragment kept.
std::string normalize_next_path(std::string_view address);

// The origin, "/api/sso/session?ticket=", the ticket, "&next=" and the next
// path, both percent-encoded.
std::string session_handoff_url(std::string_view ticket, std::string_view next_path);

}  // namespace kovel::shared_signin
