/*
 * Builds the hand-off address from a ticket and a next path. normalize_next_path cuts a page
 * address down to a path, and percent_encode keeps a "&" or "#" inside either value from splitting
 * the query. session_handoff_url does not normalize, so that is left to its caller.
 */
#include "shared-signin/src/url/handoff_address.h"

#include "shared-signin/src/platform_origin.h"
#include "util/unicode_text.h"

namespace kovel::shared_signin {

std::string percent_encode(std::string_view text) {
  static constexpr char hex_digits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    // As a signed char, a byte from 0x80 up would be negative and give a negative index; 0xC3
    // becomes "%C3".
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (kept) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += hex_digits[byte >> 4];
      encoded += hex_digits[byte & 0x0F];
    }
  }
  return encoded;
}

std::string normalize_next_path(std::string_view address) {
  std::string_view rest = trim_white_space(address);
  if (const auto separator = rest.find("://"); separator != std::string_view::npos) rest.remove_prefix(separator + 3);
  // Whatever stands before the path, query or fragment is a host.
  const auto start = rest.find_first_of("/?#");
  std::string path = "/";
  // An address without a path still gets its slash: "host?x=1" leaves "?x=1" and becomes "/?x=1".
  if (start != std::string_view::npos)
    path = rest[start] == '/' ? std::string(rest.substr(start)) : "/" + std::string(rest.substr(start));
  const auto first_other = path.find_first_not_of('/');
  const auto slashes = first_other == std::string::npos ? path.size() : first_other;
  // A path starting with "//" would be read as naming a host, so "//a/b" loses one slash and gives
  // "/a/b". `path` begins with a slash, so the count is at least 1.
  path.erase(0, slashes - 1);
  return path;
}

std::string session_handoff_url(std::string_view ticket, std::string_view next_path) {
  return platform_origin() + "/api/sso/session?ticket=" + percent_encode(ticket) + "&next=" + percent_encode(next_path);
}

}  // namespace kovel::shared_signin
