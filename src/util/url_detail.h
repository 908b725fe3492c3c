// Pieces of the URL parser that the URL pattern compiler reuses to
// canonicalise pattern text the same way addresses are canonicalised.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace kovel::url::detail {

// The percent-encode sets; every set also covers C0 controls and bytes above
// 0x7E, so encoding UTF-8 byte by byte encodes each code point whole.
enum class EncodeSet : std::uint8_t {
  c0_control = 1 << 0,
  fragment = 1 << 1,
  query = 1 << 2,
  special_query = 1 << 3,
  path = 1 << 4,
  userinfo = 1 << 5,
};

void percent_encode(std::string& out, std::string_view text, EncodeSet set);
std::string percent_decode(std::string_view text);

// Strips leading and trailing C0 controls and spaces, removes tabs and
// newlines, and replaces ill-formed UTF-8 by U+FFFD. Returns `input` itself
// when nothing changes, else a view of `storage`.
std::string_view clean_input(std::string_view input, std::string& storage);

// The host parser: the serialized host ("[v6]" for IPv6), or a failure.
Result<std::string> parse_host(std::string_view input, bool is_opaque);
bool ends_in_number(std::string_view domain);
Result<std::string> ipv4_host(std::string_view domain);  // "a.b.c.d"
Result<std::string> ipv6_host(std::string_view inside);  // "[...]", from the text between the brackets

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace kovel::url::detail
