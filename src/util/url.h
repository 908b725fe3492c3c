// URL records and the parser that makes them, after the WHATWG URL standard.
// Every address the shell compares, opens or admits goes through here, so a
// page sees the same host, port and path the shell does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace kovel::url {

namespace detail {
class Parser;
}

class Url {
 public:
  // Serializations, as a browser's URL object gives them.
  std::string href() const;
  std::string origin() const;    // "null" for an opaque origin
  std::string protocol() const;  // scheme and ":"
  std::string host() const;      // hostname and ":port" when a port is set
  std::string port() const;      // "" for none or the scheme's default
  std::string search() const;    // "?query", or "" when the query is absent or empty
  std::string hash() const;      // "#fragment", or "" when absent or empty

  std::string_view scheme() const { return scheme_; }
  std::string_view username() const { return username_; }
  std::string_view password() const { return password_; }
  std::string_view hostname() const { return host_ ? std::string_view(*host_) : std::string_view(); }
  std::string_view pathname() const { return path_; }
  std::string_view query() const { return query_ ? std::string_view(*query_) : std::string_view(); }
  std::string_view fragment() const { return fragment_ ? std::string_view(*fragment_) : std::string_view(); }
  std::optional<std::uint16_t> port_number() const { return port_; }

  bool is_special() const;
  bool has_host() const { return host_.has_value(); }
  bool has_opaque_path() const { return opaque_path_; }

 private:
  friend class detail::Parser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;    // serialized host; "" is the empty host
  std::optional<std::uint16_t> port_;  // never the scheme's default port
  std::string path_;                   // "/a/b" for a path list, or the opaque path
  bool opaque_path_ = false;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Parses `input` (UTF-8; invalid sequences count as U+FFFD), relative to `base`
// when given. Fails with a short English text.
Result<Url> parse(std::string_view input, const Url* base = nullptr);

}  // namespace kovel::url
