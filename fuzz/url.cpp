// The URL parser: a URL it makes reads back as itself from its href, a host
// it makes holds no forbidden host code point, and a host that holds one
// once percent-decoded is refused, never cut short.
#include <array>
#include <optional>
#include <string>

#include "fuzz/fuzz_check.h"
#include "util/url.h"
#include "util/url_detail.h"

namespace {

using kovel::fuzz::require;
namespace url = kovel::url;

constexpr std::string_view forbidden_in_host("\0\t\n\r #/:<>?@[\\]^|", 17);

bool holds_forbidden_domain_code_point(std::string_view host) {
  for (char c : host) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x1F || byte == 0x7F || c == '%' || forbidden_in_host.find(c) != std::string_view::npos) return true;
  }
  return false;
}

std::array<std::string, 11> components_of(const url::Url& u) {
  return {u.href(),
          u.origin(),
          u.protocol(),
          std::string(u.username()),
          std::string(u.password()),
          u.host(),
          std::string(u.hostname()),
          u.port(),
          std::string(u.pathname()),
          u.search(),
          u.hash()};
}

// The host of an absolute http or https address as written, before the
// parser reads it: tabs and line breaks dropped, trailing controls and
// spaces trimmed; none for other inputs and for IPv6 addresses.
std::optional<std::string> written_host(std::string_view input) {
  std::string text;
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.pop_back();
  std::string_view rest = text;
  for (std::string_view prefix : {"https://", "http://"}) {
    if (!rest.starts_with(prefix)) continue;
    rest.remove_prefix(prefix.size());
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.starts_with('[')) return std::nullopt;
    return url::detail::percent_decode(authority.substr(0, authority.find(':')));
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::array<url::Url, 3> bases = {*url::parse("https://web.kovel.ir/app/media-video?x#y"),
                                                *url::parse("file:///C:/a/b"), *url::parse("sc://h/a/b")};
  // The first byte picks a base, or none.
  const std::size_t pick = data[0] % (bases.size() + 1);
  const std::string_view input = kovel::fuzz::as_text(data + 1, size - 1);
  const auto parsed = url::parse(input, pick < bases.size() ? &bases[pick] : nullptr);

  if (pick == bases.size()) {
    if (const auto host = written_host(input); host && holds_forbidden_domain_code_point(*host))
      require(!parsed, "a host with a forbidden code point was not refused");
  }
  if (!parsed) return 0;

  const std::string_view hostname = parsed->hostname();
  if (!hostname.starts_with('[')) {
    require(!(parsed->is_special() ? holds_forbidden_domain_code_point(hostname)
                                   : hostname.find_first_of(forbidden_in_host) != std::string_view::npos),
            "a parsed host holds a forbidden code point");
  }
  const auto again = url::parse(parsed->href());
  require(again.ok(), "the href of a parsed URL does not parse");
  require(components_of(*again) == components_of(*parsed), "the href of a parsed URL reads as another URL");
  return 0;
}
