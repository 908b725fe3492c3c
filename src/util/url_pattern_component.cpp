// Compiling one URL pattern component into literal and wildcard pieces, and
// matching a component's text against them.
#include <algorithm>

#include "util/url_detail.h"
#include "util/url_pattern.h"
#include "util/url_pattern_detail.h"

namespace kovel::url::detail {
namespace {

using Kind = PatternComponentKind;

// Compiles one component's pattern into a list of pieces and decides whether a text is covered by
// them from end to end. Compiling gathers literal text from the tokens, brings each run into the
// canonical form of its component, and places wildcard pieces between the runs. Matching first
// strips the literals at both ends of the text, then follows the remaining pieces through the
// middle with a table of reachable positions. Both sides must agree on canonical form, since
// matching compares bytes and does no case folding or decoding of its own.
bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

Result<std::string> canonical_protocol(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Digits and these signs are valid only after a first letter. Each literal run is checked
    // alone, so in "a*1" the run "1" is refused.
    const bool later = is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
    const bool valid = is_ascii_alpha(c) || (!out.empty() && later);
    if (!valid) return error("invalid protocol");
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
  }
  return out;
}

Result<std::string> canonical_port(std::string_view text) {
  std::uint32_t port = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return error("invalid port");
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    // Checking after each digit keeps the value at or below 65535 before the next multiplication,
    // so the 32-bit number cannot overflow however long the text is.
    if (port > 65535) return error("invalid port");
  }
  // Printing the number again drops leading zeros: "0080" becomes "80".
  return std::to_string(port);
}

// Literal hostname text goes through the host parser as a special URL's
// host would, so "WEB.Kovel.IR" and "web.kovel.ir" are one pattern.
Result<std::string> canonical_hostname(std::string_view text) {
  for (char c : text) {
    if (std::string_view("\t\n\r #%/:<>?@[\\]^|").find(c) != std::string_view::npos) {
      return error("invalid hostname");
    }
  }
  auto host = parse_host(text, false);
  if (!host) return error("invalid hostname: " + host.error());
  return host;
}

// Literal path text is read as a special URL's path: backslashes become
// slashes, dot segments resolve and the path set is encoded. A text that
// does not begin with "/" is read after a stand-in "/-" segment.
Result<std::string> canonical_special_pathname(std::string_view text) {
  const bool leading_slash = text.starts_with('/');
  std::string address = leading_slash ? "https://dummy.invalid" : "https://dummy.invalid/-";
  std::string kept;
  for (char c : text) {
    // Tabs and line breaks go before encoding, because a URL parser drops them, while their
    // percent-encoded forms would stay in the path.
    if (c != '\t' && c != '\n' && c != '\r') kept += c;
  }
  // Encoding comes before parsing so that a literal "?" or "#" stays in the path instead of
  // starting a query or fragment.
  percent_encode(address, kept, EncodeSet::path);
  auto url = parse(address);
  if (!url) return error("invalid pathname");
  const std::string_view path = url->pathname();
  // Cuts off the two characters of "/-": the text "foo" is parsed as "/-foo" and comes back as
  // "foo". Dot segments can shrink the path to "/", and substr() throws on a start beyond the end,
  // hence the min().
  return std::string(leading_slash ? path : path.substr(std::min<std::size_t>(2, path.size())));
}

Result<std::string> canonical_literal(std::string_view text, Kind kind, bool special_scheme) {
  // Empty text must not reach the switch: canonical_port, for one, would turn it into "0".
  if (text.empty()) return std::string();
  std::string out;
  switch (kind) {
    case Kind::protocol:
      return canonical_protocol(text);
    case Kind::username:
    case Kind::password:
      percent_encode(out, text, EncodeSet::userinfo);
      return out;
    case Kind::hostname:
      return canonical_hostname(text);
    case Kind::port:
      return canonical_port(text);
    case Kind::pathname:
      if (special_scheme) return canonical_special_pathname(text);
      percent_encode(out, text, EncodeSet::c0_control);
      return out;
    case Kind::search:
      percent_encode(out, text, EncodeSet::special_query);
      return out;
    case Kind::hash:
      percent_encode(out, text, EncodeSet::fragment);
      return out;
  }
  return out;
}

// What a ":name" segment never crosses, and what may stand before a wildcard
// as its prefix rather than as literal text.
char segment_delimiter(Kind kind, bool special_scheme) {
  // The result 0 means no delimiter, so a segment in such a component may run across any
  // character.
  if (kind == Kind::hostname) return '.';
  if (kind == Kind::pathname && special_scheme) return '/';
  return 0;
}

}  // namespace

// Each pass of the loop consumes either a wildcard or name with an optional character before it,
// or one fixed character. Literal text waits in pending until a wildcard or the end arrives, so
// that it is canonicalised as a whole run. In a special pathname "/foo/:id" becomes the literal
// "/foo/" and a segment that stops at "/".
Result<PatternComponent> PatternComponent::compile(std::string_view pattern, Kind kind, bool special_scheme) {
  auto tokens = tokenize(pattern, TokenizePolicy::strict);
  if (!tokens) return error(tokens.error());
  const char delimiter = segment_delimiter(kind, special_scheme);
  // Only "/" can be a prefix. The "." before a hostname wildcard remains ordinary literal text,
  // although it is the segment delimiter there.
  const std::string_view prefix_code_point = delimiter == '/' ? "/" : "";

  PatternComponent component;
  std::string pending;  // literal text not yet canonicalised
  std::vector<std::string_view> names;
  auto add_literal = [&](std::string_view text) -> Result<void> {
    auto canonical = canonical_literal(text, kind, special_scheme);
    if (!canonical) return error(canonical.error());
    if (canonical->empty()) return {};
    // Joining neighbouring literals keeps a run in one piece: "/foo" followed by the prefix "/" is
    // stored as "/foo/".
    if (!component.pieces_.empty() && component.pieces_.back().kind == Piece::Kind::literal) {
      component.pieces_.back().text += *canonical;
    } else {
      component.pieces_.push_back(Piece{Piece::Kind::literal, std::move(*canonical)});
    }
    return {};
  };
  auto flush_pending = [&]() -> Result<void> {
    auto added = add_literal(pending);
    pending.clear();
    return added;
  };

  const std::vector<Token>& list = *tokens;
  std::size_t i = 0;
  // Returns the current token and moves on only if the type fits. The end token is never taken, so
  // list[i] stays within the list.
  auto take = [&](TokenType type) -> const Token* { return list[i].type == type ? &list[i++] : nullptr; };
  while (list[i].type != TokenType::end) {
    const Token* character = take(TokenType::character);
    const Token* name = take(TokenType::name);
    // After a name no asterisk is taken, which leaves the "*" of ":id*" in place for the modifier
    // check below.
    const Token* wildcard = name ? nullptr : take(TokenType::asterisk);
    if (name || wildcard) {
      std::string_view prefix = character ? character->value : std::string_view();
      if (!prefix.empty() && prefix != prefix_code_point) {
        pending += prefix;
        prefix = {};
      }
      if (auto flushed = flush_pending(); !flushed) return error(flushed.error());
      if (list[i].type == TokenType::other_modifier || list[i].type == TokenType::asterisk) {
        return error("modifiers are not supported in URL patterns");
      }
      if (name) {
        if (std::find(names.begin(), names.end(), name->value) != names.end()) {
          return error("the group name \"" + std::string(name->value) + "\" is used twice");
        }
        names.push_back(name->value);
      }
      if (auto added = add_literal(prefix); !added) return error(added.error());
      component.pieces_.push_back(name ? Piece{Piece::Kind::segment, {}, delimiter} : Piece{Piece::Kind::any, {}});
      continue;
    }
    const Token* fixed = character ? character : take(TokenType::escaped_character);
    if (fixed) {
      pending += fixed->value;
      continue;
    }
    // Reached, for example, by the "+" in "a+", where no wildcard stands before the modifier.
    return error("unexpected \"" + std::string(list[i].value) + "\" in a URL pattern");
  }
  // Adds the literal text after the last wildcard, or the whole pattern if it has no wildcard.
  if (auto flushed = flush_pending(); !flushed) return error(flushed.error());
  return component;
}

// A lone ":name" does not count, even without a delimiter, because a segment needs at least one
// character.
bool PatternComponent::matches_everything() const {
  return pieces_.size() == 1 && pieces_.front().kind == Piece::Kind::any;
}

bool PatternComponent::matches_a_special_scheme() const {
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (matches(scheme)) return true;
  }
  return false;
}

bool PatternComponent::matches(std::string_view text) const {
  if (matches_everything()) return true;
  const Piece* first = pieces_.data();
  const Piece* last = first + pieces_.size();
  // Literals at either end are anchored: they match in place or not at all.
  for (; first != last && first->kind == Piece::Kind::literal; ++first) {
    if (!text.starts_with(first->text)) return false;
    text.remove_prefix(first->text.size());
  }
  for (; first != last && (last - 1)->kind == Piece::Kind::literal; --last) {
    // The suffix is compared with what the prefixes left over, so the two cannot share characters:
    // "ab*ba" refuses "aba", since only "a" remains after "ab".
    if (!text.ends_with((last - 1)->text)) return false;
    text.remove_suffix((last - 1)->text.size());
  }
  return matches_in_between(first, last, text);
}

// The pieces between the anchored literals begin and end with wildcards.
// Tracks which text positions the pieces so far can end at.
bool PatternComponent::matches_in_between(const Piece* first, const Piece* last, std::string_view text) const {
  // With no wildcard left, the literals must have used up the text. An empty pattern therefore
  // matches only empty text.
  if (first == last) return text.empty();
  if (last - first == 1) {
    if (first->kind == Piece::Kind::any) return true;
    return !text.empty() && (first->delimiter == 0 || text.find(first->delimiter) == std::string_view::npos);
  }
  const std::size_t size = text.size();
  // reached[p] is 1 when the pieces so far can cover exactly the first p bytes. The extra slot
  // stands for the end of the text.
  std::vector<char> reached(size + 1, 0);
  std::vector<char> next(size + 1, 0);
  reached[0] = 1;
  for (const Piece* piece = first; piece != last; ++piece) {
    std::fill(next.begin(), next.end(), 0);
    switch (piece->kind) {
      case Piece::Kind::literal:
        for (std::size_t p = 0; p + piece->text.size() <= size; ++p) {
          if (reached[p] && text.substr(p).starts_with(piece->text)) next[p + piece->text.size()] = 1;
        }
        break;
      case Piece::Kind::any: {
        // A wildcard may take nothing or more, so all positions from the first reached one on
        // become reachable. If none was reached, the range is empty and the match fails.
        const auto from = std::find(reached.begin(), reached.end(), 1);
        std::fill(next.begin() + (from - reached.begin()), next.end(), 1);
        break;
      }
      case Piece::Kind::segment: {
        // open: some reached position starts a delimiter-free run up to here.
        bool open = false;
        for (std::size_t q = 0; q <= size; ++q) {
          // Written before text[q] is looked at, so a segment takes at least one character. With
          // "a/b", delimiter "/" and only position 0 reached, just position 1 becomes reachable.
          next[q] = open;
          if (q == size) break;
          open = piece->delimiter != 0 && text[q] == piece->delimiter ? false : open || reached[q];
        }
        break;
      }
    }
    reached.swap(next);
  }
  return reached[size];
}

}  // namespace kovel::url::detail
