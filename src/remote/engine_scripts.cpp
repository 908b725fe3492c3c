#include "remote/engine_scripts.h"

#include <array>

#include <fmt/format.h>

namespace kovel::remote {
namespace {

constexpr std::array<std::string_view, 5> single_quotes = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};

std::size_t quote_length_at(std::string_view text) {
  for (const std::string_view quote : single_quotes)
    if (text.starts_with(quote)) return quote.size();
  return 0;
}

}  // namespace

std::string powershell_literal(std::string_view text) {
  std::string literal = "'";
  while (!text.empty()) {
    const std::size_t quote = quote_length_at(text);
    if (quote > 0) {
      literal.append(text.substr(0, quote)).append(text.substr(0, quote));
      text.remove_prefix(quote);
      continue;
    }
    literal.push_back(text.front());
    text.remove_prefix(1);
  }
  literal.push_back('\'');
  return literal;
}

std::string command_line_argument(std::string_view text) {
  std::string argument = "\"";
  std::size_t backslashes = 0;
  for (const char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = backslashes * 2 + 1;
    argument.append(backslashes, '\\');
    backslashes = 0;
    argument.push_back(c);
  }
  argument.append(backslashes * 2, '\\');
  argument.push_back('"');
  return argument;
}

std::string install_service_script(std::string_view engine) {
  return fmt::format("Start-Process -FilePath {} -ArgumentList '--install-service' -Verb RunAs -WindowStyle Hidden",
                     powershell_literal(engine));
}

std::string set_password_script(std::string_view engine, std::string_view password) {
  return fmt::format("Start-Process -FilePath {} -ArgumentList '--password',{} -Verb RunAs -WindowStyle Hidden -Wait",
                     powershell_literal(engine), powershell_literal(command_line_argument(password)));
}

}  // namespace kovel::remote
