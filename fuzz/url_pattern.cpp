// URL patterns: any constructor string compiles or is refused without harm
// and tests an address in time; a URL's own components, escaped, make a
// pattern that matches it (for a special scheme: a pattern's hostname is
// read as a special scheme's host whatever its protocol).
#include <string>

#include "fuzz/fuzz_check.h"
#include "util/url.h"
#include "util/url_pattern.h"

namespace {

namespace url = kovel::url;

bool is_ascii_alphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x80 && !is_ascii_alphanumeric(c)) out += '\\';
    out += c;
  }
  return out;
}

url::PatternInit literal_pattern_of(const url::Url& u) {
  return {.protocol = escaped(u.scheme()),
          .username = escaped(u.username()),
          .password = escaped(u.password()),
          .hostname = escaped(u.hostname()),
          .port = u.port(),
          .pathname = escaped(u.pathname()),
          .search = escaped(u.query()),
          .hash = escaped(u.fragment())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The pattern's text, a line break, then the address.
  const std::string_view input = kovel::fuzz::as_text(data, size);
  const std::size_t line_end = std::min(input.find('\n'), input.size());
  const std::string_view address = input.substr(std::min(line_end + 1, input.size()));

  if (const auto init = url::parse_constructor_string(input.substr(0, line_end))) {
    if (const auto pattern = url::UrlPattern::compile(*init)) pattern->test(address);
  }
  const auto parsed = url::parse(address);
  if (!parsed || !parsed->is_special()) return 0;
  const auto own = url::UrlPattern::compile(literal_pattern_of(*parsed));
  kovel::fuzz::require(!own || own->test(*parsed), "a URL's own components do not match it");
  return 0;
}
