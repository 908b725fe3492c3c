// UTF-8 checks and repair for text that crosses to pages as JSON.
#pragma once

#include <string>
#include <string_view>

namespace kovel::utf8 {

struct Sequence {
  std::size_t bytes;  // for an ill-formed one: its maximal subpart, at least 1
  bool well_formed;
};

// The sequence at the start of a non-empty text (Unicode table 3-7).
Sequence read_sequence(std::string_view text);

bool is_valid(std::string_view text);

// Every ill-formed sequence becomes U+FFFD, as the WHATWG decoder does.
std::string replace_invalid(std::string_view text);

// The longest prefix of at most max_bytes bytes that ends on a character boundary.
std::string_view truncate(std::string_view text, std::size_t max_bytes);

}  // namespace kovel::utf8
