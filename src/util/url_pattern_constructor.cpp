// The URL pattern constructor-string parser: finds where each component of
// a text such as "https://*.kovel.ir/app/*" begins and ends.
#include "util/url_detail.h"
#include "util/url_pattern.h"
#include "util/url_pattern_detail.h"

namespace kovel::url {
namespace {

using detail::Token;
using detail::TokenType;

// Walks once over the tokens of a constructor string as a state machine and cuts the input into
// component texts. Each state stands for the component being read, and a delimiter token ends it:
// the text since the component's start is stored and the next state begins. Where the meaning of a
// stretch is known only at its end, as with a protocol or user information, the parser goes back
// to the start of that stretch and reads it again in the right state. The cut texts keep their
// escapes and wildcards, since compiling them is a later step.
class ConstructorParser {
 public:
  ConstructorParser(std::string_view input, std::vector<Token> tokens) : input_(input), tokens_(std::move(tokens)) {}

  Result<PatternInit> run() {
    while (index_ < tokens_.size()) {
      // A token normally advances by one. change_state() and rewind() set this to 0, because they
      // have already placed index_ on the next token to read.
      increment_ = 1;
      if (tokens_[index_].type == TokenType::end) {
        if (state_ == State::init) {
          // No protocol: the text is a relative pattern.
          rewind();
          if (is_hash_prefix()) {
            change_state(State::hash, 1);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else {
            change_state(State::pathname, 0);
          }
          index_ += increment_;
          continue;
        }
        if (state_ == State::authority) {
          rewind_and_set_state(State::hostname);
          index_ += increment_;
          continue;
        }
        change_state(State::done, 0);
        break;
      }
      if (auto stepped = step(); !stepped) return error(stepped.error());
      index_ += increment_;
    }
    // A named host without a port means no port, not any port: an absent port would compile to
    // "*".
    if (result_.hostname && !result_.port) result_.port = "";
    return result_;
  }

 private:
  // The order matters: change_state() compares states with <= and >= to find the components that
  // were skipped.
  enum class State {
    init,
    protocol,
    authority,
    username,
    password,
    hostname,
    port,
    pathname,
    search,
    hash,
    done,
  };

  Result<void> step() {
    switch (state_) {
      case State::init:
        if (is_protocol_suffix()) rewind_and_set_state(State::protocol);
        break;
      case State::protocol:
        if (is_protocol_suffix()) {
          // Must run before the state changes, because it compiles the text between
          // component_start_ and the current ":".
          if (auto computed = compute_protocol_matches_special_scheme(); !computed) return computed;
          if (next_is_authority_slashes()) {
            // Skips three tokens, the ":" and both slashes.
            change_state(State::authority, 3);
          } else {
            change_state(protocol_matches_special_scheme_ ? State::authority : State::pathname, 1);
          }
        }
        break;
      case State::authority:
        // An "@" shows that user information comes first; a path, search or hash start shows that
        // the text was a hostname. Either way reading restarts after the slashes.
        if (is_identity_terminator()) {
          rewind_and_set_state(State::username);
        } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set_state(State::hostname);
        }
        break;
      case State::username:
        if (is_password_prefix()) {
          change_state(State::password, 1);
        } else if (is_identity_terminator()) {
          change_state(State::hostname, 1);
        }
        break;
      case State::password:
        if (is_identity_terminator()) change_state(State::hostname, 1);
        break;
      case State::hostname:
        // Colons inside brackets belong to an IPv6 address. In "[::1]:80" only the last colon, at
        // depth 0, starts the port.
        if (is_ipv6_open()) {
          ++ipv6_bracket_depth_;
        } else if (is_ipv6_close()) {
          --ipv6_bracket_depth_;
        } else if (is_port_prefix() && ipv6_bracket_depth_ == 0) {
          change_state(State::port, 1);
        } else {
          leave_for_path_search_or_hash();
        }
        break;
      case State::port:
        leave_for_path_search_or_hash();
        break;
      case State::pathname:
        if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::search:
        if (is_hash_prefix()) change_state(State::hash, 1);
        break;
      case State::hash:
      case State::done:
        break;
    }
    return {};
  }

  void leave_for_path_search_or_hash() {
    if (is_pathname_start()) {
      // Skips nothing because the "/" is part of the pathname, whereas "?" and "#" are left out of
      // their components.
      change_state(State::pathname, 0);
    } else if (is_search_prefix()) {
      change_state(State::search, 1);
    } else if (is_hash_prefix()) {
      change_state(State::hash, 1);
    }
  }

  std::optional<std::string>* component_of(State state) {
    switch (state) {
      case State::protocol:
        return &result_.protocol;
      case State::username:
        return &result_.username;
      case State::password:
        return &result_.password;
      case State::hostname:
        return &result_.hostname;
      case State::port:
        return &result_.port;
      case State::pathname:
        return &result_.pathname;
      case State::search:
        return &result_.search;
      case State::hash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }

  // Leaving a state stores its component, and fills the components the
  // text skipped over on its way to the next one.
  void change_state(State next, std::size_t skip) {
    // Has to come first, since the stored text depends on the old state_, component_start_ and
    // index_.
    if (auto* component = component_of(state_)) *component = make_component_string();
    if (state_ != State::init && next != State::done) {
      const bool from_before_host = state_ <= State::password;
      if (from_before_host && next >= State::port && !result_.hostname) result_.hostname = "";
      if (state_ <= State::port && next >= State::search && !result_.pathname) {
        result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
      }
      if (state_ <= State::pathname && next == State::hash && !result_.search) result_.search = "";
    }
    state_ = next;
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
  }

  void rewind() {
    index_ = component_start_;
    increment_ = 0;
  }
  // Sets the state directly, without change_state(), so nothing is stored for the stretch that
  // will be read again.
  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  // Looking ahead past the list yields the end token, whose empty value fits no delimiter.
  const Token& safe_token(std::size_t index) const { return index < tokens_.size() ? tokens_[index] : tokens_.back(); }
  bool is_non_special_pattern_char(std::size_t index, char value) const {
    const Token& token = safe_token(index);
    if (token.value.size() != 1 || token.value[0] != value) return false;
    return token.type == TokenType::character || token.type == TokenType::escaped_character ||
           token.type == TokenType::invalid_character;
  }
  bool is_protocol_suffix() const { return is_non_special_pattern_char(index_, ':'); }
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(index_ + 1, '/') && is_non_special_pattern_char(index_ + 2, '/');
  }
  bool is_identity_terminator() const { return is_non_special_pattern_char(index_, '@'); }
  bool is_password_prefix() const { return is_non_special_pattern_char(index_, ':'); }
  bool is_port_prefix() const { return is_non_special_pattern_char(index_, ':'); }
  bool is_pathname_start() const { return is_non_special_pattern_char(index_, '/'); }
  bool is_hash_prefix() const { return is_non_special_pattern_char(index_, '#'); }
  bool is_ipv6_open() const { return is_non_special_pattern_char(index_, '['); }
  bool is_ipv6_close() const { return is_non_special_pattern_char(index_, ']'); }
  // A "?" right after a name or wildcard would be a modifier, not a search.
  bool is_search_prefix() const {
    if (is_non_special_pattern_char(index_, '?')) return true;
    if (tokens_[index_].value != "?") return false;
    if (index_ == 0) return true;
    const TokenType previous = tokens_[index_ - 1].type;
    return previous != TokenType::name && previous != TokenType::asterisk;
  }

  std::string make_component_string() const {
    // Cuts by token offsets rather than joining token values, because the values lack the ":" of
    // names and the "\" of escapes. The current token is not included.
    const std::size_t begin = safe_token(component_start_).index;
    return std::string(input_.substr(begin, tokens_[index_].index - begin));
  }

  Result<void> compute_protocol_matches_special_scheme() {
    auto protocol =
        detail::PatternComponent::compile(make_component_string(), detail::PatternComponentKind::protocol, false);
    if (!protocol) return error("invalid protocol pattern: " + protocol.error());
    protocol_matches_special_scheme_ = protocol->matches_a_special_scheme();
    return {};
  }

  // This view and the token values point into the caller's text, which must outlive the parser.
  // The result holds its own strings.
  std::string_view input_;
  std::vector<Token> tokens_;
  PatternInit result_;
  State state_ = State::init;
  std::size_t index_ = 0;
  std::size_t increment_ = 1;
  std::size_t component_start_ = 0;
  int ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
};

}  // namespace

Result<PatternInit> parse_constructor_string(std::string_view text) {
  auto tokens = detail::tokenize(text, detail::TokenizePolicy::lenient);
  if (!tokens) return error(tokens.error());
  return ConstructorParser(text, std::move(*tokens)).run();
}

}  // namespace kovel::url
