#include "security_suite/outside_output.h"

#include "util/utf8.h"

namespace kovel::security_suite {

std::vector<std::string> output_lines(std::string_view output) {
  const std::string text = utf8::replace_invalid(output);
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
      lines.emplace_back(rest);
      break;
    }
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    rest.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace kovel::security_suite
