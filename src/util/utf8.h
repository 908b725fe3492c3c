// UTF-8 checks and repair for text that crosses to pages as JSON.
#pragma once

#include <string>
#include <string_view>

namespace kovel::utf8 {

bool is_valid(std::string_view text);

// Every ill-formed sequence becomes U+FFFD, as the WHATWG decoder does.
std::string replace_invalid(std::string_view text);

// The longest prefix of at most max_bytes bytes that ends on a character boundary.
std::string_view truncate(std::string_view text, std::size_t max_bytes);

}  // namespace kovel::utf8
