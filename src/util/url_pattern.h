// URL patterns after the WHATWG URL Pattern standard, for the subset the
// shell's capability uses: literal text, "*" wildcards, ":name" segment
// wildcards and "\" escapes. Regular expressions, "{}" groups and modifiers
// are refused at compile time.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"
#include "util/url.h"

namespace kovel::url {

struct PatternInit {
  std::optional<std::string> protocol = {}, username = {}, password = {}, hostname = {}, port = {}, pathname = {},
                             search = {}, hash = {};
};

// Splits a constructor string such as "https://*.kovel.ir" into its
// components; components it does not name stay absent.
Result<PatternInit> parse_constructor_string(std::string_view text);

namespace detail {

enum class PatternComponentKind { protocol, username, password, hostname, port, pathname, search, hash };

// One compiled component: literal runs and wildcards that must cover the
// whole component text. Matching tracks the set of reachable positions, so
// it stays linear in the text for each piece, whatever the pattern.
class PatternComponent {
 public:
  static Result<PatternComponent> compile(std::string_view pattern, PatternComponentKind kind, bool special_scheme);
  bool matches(std::string_view text) const;
  bool matches_everything() const;
  // For a protocol component: whether it matches any special scheme, which
  // makes "/" the path's segment delimiter.
  bool matches_a_special_scheme() const;

 private:
  struct Piece {
    enum class Kind { literal, any, segment } kind;
    std::string text;    // literal: its canonical text
    char delimiter = 0;  // segment: the character it never crosses, or 0 for none
  };
  bool matches_in_between(const Piece* first, const Piece* last, std::string_view text) const;

  std::vector<Piece> pieces_;
};

}  // namespace detail

class UrlPattern {
 public:
  // Absent components match anything, as "*" does.
  static Result<UrlPattern> compile(const PatternInit& init);

  bool test(const Url& url) const;
  // Parses `address` first; an address that does not parse matches nothing.
  bool test(std::string_view address) const;

 private:
  UrlPattern() = default;

  std::array<detail::PatternComponent, 8> components_;  // in PatternComponentKind order
  std::vector<detail::PatternComponentKind> checked_;   // the components that can fail, in that order
};

}  // namespace kovel::url
