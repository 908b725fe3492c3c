// The host parser: domains (through IDNA), IPv4 and IPv6 addresses and the
// opaque hosts of non-special schemes.
#include <idn2.h>

#include <array>

#include "util/url_detail.h"
#include "util/utf8.h"

namespace kovel::url::detail {
namespace {

enum CodePointClass : std::uint8_t { forbidden_in_host = 1, forbidden_in_domain = 2 };

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> table{};
  for (char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) {
    table[static_cast<unsigned char>(c)] = forbidden_in_host | forbidden_in_domain;
  }
  for (int c = 0; c <= 0x1F; ++c) table[c] |= forbidden_in_domain;
  table['%'] |= forbidden_in_domain;
  table[0x7F] |= forbidden_in_domain;
  return table;
}

constexpr std::array<std::uint8_t, 256> classes = make_classes();

bool has(std::string_view text, CodePointClass code_point_class) {
  for (char c : text) {
    if (classes[static_cast<unsigned char>(c)] & code_point_class) return true;
  }
  return false;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' && label[2] == '-' &&
         label[3] == '-';
}

// An ASCII domain without "xn--" labels only needs lower-casing.
bool needs_idna(std::string_view domain) {
  if (!is_ascii(domain)) return true;
  for (std::size_t start = 0; start < domain.size();) {
    if (starts_with_ace_prefix(domain.substr(start))) return true;
    const std::size_t dot = domain.find('.', start);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return false;
}

// The label separators of UTS #46: FULL STOP, IDEOGRAPHIC FULL STOP,
// FULLWIDTH FULL STOP and HALFWIDTH IDEOGRAPHIC FULL STOP.
std::size_t separator_length(std::string_view text, std::size_t i) {
  if (text[i] == '.') return 1;
  if (text[i] != '\xE3' && text[i] != '\xEF') return 0;
  const std::string_view rest = text.substr(i);
  for (std::string_view dot : {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"}) {
    if (rest.starts_with(dot)) return dot.size();
  }
  return 0;
}

// libidn2 takes microseconds a label and pages repeat their hosts, so each
// thread keeps its last few conversions.
class LabelCache {
 public:
  const std::optional<std::string>* find(std::string_view label) const {
    for (const Entry& entry : entries_) {
      if (entry.used && entry.label == label) return &entry.ascii;
    }
    return nullptr;
  }
  const std::optional<std::string>& add(std::string_view label, std::optional<std::string> ascii) {
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    entry = Entry{std::string(label), std::move(ascii), true};
    return entry.ascii;
  }

 private:
  struct Entry {
    std::string label;
    std::optional<std::string> ascii;
    bool used = false;
  };
  std::array<Entry, 16> entries_;
  std::size_t next_ = 0;
};

// UTS #46 processing of one label as the URL standard sets it up:
// nontransitional, hyphens unchecked, bidi and joiner rules checked, no
// STD3 rules. libidn2 is stricter in places (hyphens at the ends of a
// non-ASCII label, symbols IDNA2008 leaves out); those fail here.
std::optional<std::string> label_to_ascii(std::string_view label) {
  // libidn2 reads a C string, which would end at a NUL; a NUL is a forbidden
  // domain code point anyway.
  if (label.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string text(label);
  char* converted = nullptr;
  std::optional<std::string> ascii;
  if (idn2_to_ascii_8z(text.c_str(), &converted, IDN2_NONTRANSITIONAL) == IDN2_OK) ascii = converted;
  idn2_free(converted);
  return ascii;
}

bool append_label_ascii(std::string_view label, std::string& out) {
  if (is_ascii(label) && !starts_with_ace_prefix(label)) {
    for (char c : label) out += ascii_lower(c);
    return true;
  }
  thread_local LabelCache cache;
  const std::optional<std::string>* ascii = cache.find(label);
  if (!ascii) ascii = &cache.add(label, label_to_ascii(label));
  if (*ascii) out += **ascii;
  return ascii->has_value();
}

Result<std::string> parse_opaque_host(std::string_view input) {
  if (has(input, forbidden_in_host)) return error("invalid host");
  std::string out;
  percent_encode(out, input, EncodeSet::c0_control);
  return out;
}

Result<std::string> domain_to_ascii(std::string_view domain) {
  std::string out;
  if (!needs_idna(domain)) {
    out.resize(domain.size());
    for (std::size_t i = 0; i < domain.size(); ++i) out[i] = ascii_lower(domain[i]);
  } else {
    if (!utf8::is_valid(domain)) return error("invalid domain");
    out.reserve(domain.size());
    std::size_t label_start = 0;
    for (std::size_t i = 0; i <= domain.size();) {
      const std::size_t dot = i < domain.size() ? separator_length(domain, i) : 1;
      if (dot == 0) {
        ++i;
        continue;
      }
      if (!append_label_ascii(domain.substr(label_start, i - label_start), out)) {
        return error("invalid domain");
      }
      if (i < domain.size()) out += '.';
      i += dot;
      label_start = i;
    }
  }
  if (out.empty() || has(out, forbidden_in_domain)) return error("invalid domain");
  return out;
}

}  // namespace

Result<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return error("invalid IPv6 address");
    return ipv6_host(input.substr(1, input.size() - 2));
  }
  if (is_opaque) return parse_opaque_host(input);

  auto ascii =
      input.find('%') == std::string_view::npos ? domain_to_ascii(input) : domain_to_ascii(percent_decode(input));
  if (!ascii) return ascii;
  if (ends_in_number(*ascii)) return ipv4_host(*ascii);
  return ascii;
}

}  // namespace kovel::url::detail
