// Reading the companion's scripts back the way their readers do: the
// single-quoted literals of a PowerShell script, and the arguments of a
// Windows command line (the rules of CommandLineToArgvW), so tests can check
// what a value becomes once it has passed through them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovel::remote::testing {

struct ReadScript {
  std::string skeleton;               // the script with each literal replaced by "?"
  std::vector<std::string> literals;  // each literal's value
};

inline std::size_t single_quote_at(std::string_view text) {
  for (const std::string_view quote : {"'", "\u2018", "\u2019", "\u201A", "\u201B"})
    if (text.starts_with(quote)) return quote.size();
  return 0;
}

inline ReadScript read_single_quoted(std::string_view script) {
  ReadScript read;
  while (!script.empty()) {
    std::size_t quote = single_quote_at(script);
    if (quote == 0) {
      read.skeleton.push_back(script.front());
      script.remove_prefix(1);
      continue;
    }
    script.remove_prefix(quote);
    std::string value;
    for (;;) {
      if (script.empty()) return {"unterminated literal", {}};
      quote = single_quote_at(script);
      if (quote == 0) {
        value.push_back(script.front());
        script.remove_prefix(1);
        continue;
      }
      const std::size_t next = single_quote_at(script.substr(quote));
      if (next == 0) {
        script.remove_prefix(quote);
        break;
      }
      value.append(script.substr(quote, next));  // a doubled quote stands for the second one
      script.remove_prefix(quote + next);
    }
    read.literals.push_back(std::move(value));
    read.skeleton.push_back('?');
  }
  return read;
}

inline std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t at = 0;
  for (;;) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at == line.size()) return arguments;
    std::string argument;
    bool quoted = false;
    while (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) {
      std::size_t backslashes = 0;
      while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
      if (at < line.size() && line[at] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument.push_back('"');
        } else if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
          argument.push_back('"');
          ++at;
        } else {
          quoted = !quoted;
        }
        ++at;
        continue;
      }
      argument.append(backslashes, '\\');
      if (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) argument.push_back(line[at++]);
    }
    arguments.push_back(std::move(argument));
  }
}

}  // namespace kovel::remote::testing
