// The sign-out marker's text against a plain reader: UTF-8 decoded one code
// point at a time, Unicode white space trimmed at both ends, one optional
// sign, decimal digits summed with an overflow check; 0 for anything else.
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "shared-signin/src/signout_marker.h"

namespace {

// The code points of well-formed UTF-8; none for anything else.
std::optional<std::vector<char32_t>> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = code << 6 | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    out.push_back(code);
    i += length;
  }
  return out;
}

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::int64_t plain_signed_out_at(std::string_view text) {
  const auto decoded = code_points(text);
  if (!decoded) return 0;
  std::size_t first = 0, last = decoded->size();
  while (first < last && is_white_space((*decoded)[first])) ++first;
  while (last > first && is_white_space((*decoded)[last - 1])) --last;
  bool negative = false;
  if (first < last && ((*decoded)[first] == '+' || (*decoded)[first] == '-')) negative = (*decoded)[first++] == '-';
  if (first == last) return 0;
  // Summed as a negative number, which reaches one further than a positive one.
  std::int64_t value = 0;
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  for (std::size_t i = first; i < last; ++i) {
    const char32_t c = (*decoded)[i];
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<std::int64_t>(c - '0');
    if (value < (lowest + digit) / 10) return 0;
    value = value * 10 - digit;
  }
  if (negative) return value;
  return value == lowest ? 0 : -value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = kovel::fuzz::as_text(data, size);
  kovel::fuzz::require(kovel::shared_signin::parse_signed_out_at(text) == plain_signed_out_at(text),
                       "the marker reads otherwise than the plain reader");
  return 0;
}
