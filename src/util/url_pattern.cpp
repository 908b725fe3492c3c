// Compiling a URL pattern from its components, and testing addresses.
#include "util/url_pattern.h"

#include <charconv>

#include "util/url_detail.h"

namespace kovel::url {
namespace {

using detail::PatternComponent;
using Kind = detail::PatternComponentKind;

// Turns eight optional component texts into one compiled pattern, then holds the parts of a URL
// against it. Arrays indexed by component share the order of the Kind enumerators, so a slot
// number, a name and a compiled component always belong together. Compiling runs in that order
// because the protocol's result decides how the pathname is read. It also records which components
// are more than a lone wildcard, and testing visits just those, stopping at the first mismatch.
constexpr std::array<std::string_view, 8> component_names = {"protocol", "username", "password", "hostname",
                                                             "port",     "pathname", "search",   "hash"};

std::size_t slot(Kind kind) { return static_cast<std::size_t>(kind); }

}  // namespace

Result<UrlPattern> UrlPattern::compile(const PatternInit& init) {
  const std::array<const std::optional<std::string>*, 8> given = {&init.protocol, &init.username, &init.password,
                                                                  &init.hostname, &init.port,     &init.pathname,
                                                                  &init.search,   &init.hash};
  std::array<std::string, 8> texts;
  // A component that is present but empty stays empty and matches only empty text; only an absent
  // one turns into the wildcard.
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = given[i]->value_or("*");

  // A special scheme's default port is written as no port.
  const std::string& protocol = texts[slot(Kind::protocol)];
  std::string& port = texts[slot(Kind::port)];
  const auto default_port = detail::default_port(protocol);
  // For example, protocol "https" with port "443" leaves an empty port pattern, which fits the
  // empty text that test() uses for a URL without a port number.
  if (default_port && port == std::to_string(*default_port)) port.clear();

  UrlPattern pattern;
  bool special_scheme = false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto component = PatternComponent::compile(texts[i], static_cast<Kind>(i), special_scheme);
    if (!component) {
      return error("invalid " + std::string(component_names[i]) + " pattern \"" + texts[i] +
                   "\": " + component.error());
    }
    pattern.components_[i] = std::move(*component);
    if (!pattern.components_[i].matches_everything()) pattern.checked_.push_back(static_cast<Kind>(i));
    if (static_cast<Kind>(i) == Kind::protocol) {
      special_scheme = pattern.components_[i].matches_a_special_scheme();
    }
  }
  return pattern;
}

bool UrlPattern::test(const Url& url) const {
  // Declared outside the loop body because text may point into it until matches() has run. The
  // longest port, 65535, needs five characters.
  char port_digits[8];
  for (const Kind kind : checked_) {
    std::string_view text;
    switch (kind) {
      case Kind::protocol:
        text = url.scheme();
        break;
      case Kind::username:
        text = url.username();
        break;
      case Kind::password:
        text = url.password();
        break;
      case Kind::hostname:
        text = url.hostname();
        break;
      case Kind::port:
        if (const auto port = url.port_number()) {
          const auto end = std::to_chars(port_digits, port_digits + sizeof port_digits, *port).ptr;
          text = std::string_view(port_digits, static_cast<std::size_t>(end - port_digits));
        }
        break;
      case Kind::pathname:
        text = url.pathname();
        break;
      case Kind::search:
        text = url.query();
        break;
      case Kind::hash:
        text = url.fragment();
        break;
    }
    if (!components_[slot(kind)].matches(text)) return false;
  }
  return true;
}

bool UrlPattern::test(std::string_view address) const {
  const auto url = parse(address);
  return url && test(*url);
}

}  // namespace kovel::url
