// Splitting URL pattern text into tokens.
#include "util/url_pattern_detail.h"

namespace kovel::url::detail {
namespace {

// Bytes in one UTF-8 sequence, judged by its lead byte; a stray byte counts alone.
std::size_t code_point_length(std::string_view input, std::size_t i) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative and fail every
  // comparison.
  const auto lead = static_cast<unsigned char>(input[i]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A sequence cut off by the end of the input is shortened, so a token never reaches past it.
  return std::min(length, input.size() - i);
}

// Names are ASCII identifiers; the standard's Unicode identifier letters
// are outside the supported subset.
bool is_name_code_point(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
  // No name starts with a digit, so the ":" in "localhost:8080" is left as a possible port
  // delimiter.
  return letter || (!first && c >= '0' && c <= '9');
}

}  // namespace

// On success the list ends with exactly one end token, which lets readers loop without checking
// for an empty list. Token values are views into input and are valid only as long as it is.
Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
  std::vector<Token> tokens;
  auto add = [&](TokenType type, std::size_t index, std::string_view value) {
    tokens.push_back(Token{type, index, value});
  };
  for (std::size_t i = 0; i < input.size();) {
    const char c = input[i];
    const std::size_t length = code_point_length(input, i);
    switch (c) {
      case '*':
        add(TokenType::asterisk, i, input.substr(i, 1));
        ++i;
        continue;
      case '+':
      case '?':
        // Whether the sign is a modifier or a search delimiter depends on its neighbours, so that
        // is left to the reader of the tokens.
        add(TokenType::other_modifier, i, input.substr(i, 1));
        ++i;
        continue;
      case '(':
        return error("regular expressions are not supported in URL patterns");
      case '{':
      case '}':
        return error("groups are not supported in URL patterns");
      case '\\':
        if (i + 1 == input.size()) {
          if (policy == TokenizePolicy::strict) return error("a URL pattern ends in \"\\\"");
          add(TokenType::invalid_character, i, input.substr(i, 1));
          ++i;
          continue;
        }
        // Takes the whole code point after the backslash, so an escaped multi-byte character is
        // not split.
        add(TokenType::escaped_character, i, input.substr(i + 1, code_point_length(input, i + 1)));
        i += 1 + tokens.back().value.size();
        continue;
      case ':': {
        std::size_t end = i + 1;
        while (end < input.size() && is_name_code_point(input[end], end == i + 1)) ++end;
        if (end == i + 1) {
          if (policy == TokenizePolicy::strict) return error("a \":\" in a URL pattern names no group");
          add(TokenType::invalid_character, i, input.substr(i, 1));
          ++i;
          continue;
        }
        // For ":id/x" the value is "id", the index is that of the ":", and reading goes on at "/".
        add(TokenType::name, i, input.substr(i + 1, end - i - 1));
        i = end;
        continue;
      }
      default:
        add(TokenType::character, i, input.substr(i, length));
        i += length;
    }
  }
  // Its index is the input's size, so a component that runs to the end can be cut like any other.
  add(TokenType::end, input.size(), {});
  return tokens;
}

}  // namespace kovel::url::detail
