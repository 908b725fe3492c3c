// The URL pattern tokenizer, shared by the constructor-string parser and
// the component compiler.
#pragma once

#include <string_view>
#include <vector>

#include "util/result.h"

namespace kovel::url::detail {

enum class TokenType { name, character, escaped_character, other_modifier, asterisk, invalid_character, end };

struct Token {
  TokenType type;
  std::size_t index;       // where the token starts in the input
  std::string_view value;  // the name without ":", the escaped character without "\"
};

// Lenient tokenizing, for constructor strings, turns a bad escape or a
// nameless ":" into an invalid_character token; strict tokenizing fails.
// "(" and "{" fail either way: regular expressions and groups are outside
// the supported subset.
enum class TokenizePolicy { strict, lenient };

Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

}  // namespace kovel::url::detail
