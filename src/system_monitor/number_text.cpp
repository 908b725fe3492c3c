/*
 * Reads a decimal number from text, allowing white space around it, one sign, and the words inf,
 * infinity and nan in any case. The form is checked before std::from_chars converts it. A number
 * beyond the range of a double becomes a signed infinity or zero, so nullopt is left for text that
 * is no number.
 */
#include "system_monitor/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "util/unicode_text.h"

namespace kovel::system_monitor {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits, an optional fraction and an optional exponent, and nothing else:
// from_chars would also take hex floats and "nan(...)" payloads.
bool is_decimal_form(std::string_view text) {
  std::size_t at = 0, digits = 0;
  while (at < text.size() && is_digit(text[at])) ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && is_digit(text[at])) ++at, ++digits;
  }
  // Digits on either side of the point count together: "5." and ".5" pass, "." does not.
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponent = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    if (at == exponent) return false;
  }
  return at == text.size();
}

// Setting bit 0x20 lowers ASCII capitals in text only, so word must be given in lower case.
bool equals_ignoring_case(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((text[i] | 0x20) != word[i]) return false;
  return true;
}

// Whether a decimal number that does not fit a double is too large (else
// too small): its first significant digit stands at 10^(place - 1), times
// 10^exponent.
bool overflows(std::string_view text) {
  const std::size_t mark = std::min(text.find_first_of("eE"), text.size());
  const std::string_view mantissa = text.substr(0, mark);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view fraction = mantissa.substr(std::min(point + 1, mantissa.size()));
  const std::size_t leading = std::min(whole.find_first_not_of('0'), whole.size());
  // "123.4" has place 3; "0.00123" has no significant whole digit and two zeros after the point,
  // so place -2.
  long long place = static_cast<long long>(whole.size() - leading);
  if (place == 0) place = -static_cast<long long>(std::min(fraction.find_first_not_of('0'), fraction.size()));

  long long exponent = 0;
  if (mark < text.size()) {
    std::string_view digits = text.substr(mark + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    // from_chars leaves exponent at 0 here. The int limit is large enough to decide the sign and
    // leaves room to add place without overflow.
    if (failure == std::errc::result_out_of_range) exponent = std::numeric_limits<int>::max();
    if (negative) exponent = -exponent;
  }
  // Only numbers far outside the range arrive, so the sign is enough: "1e400" gives 401,
  // "0.001e-400" gives -402.
  return place + exponent > 0;
}

}  // namespace

std::optional<double> parse_number(std::string_view text) {
  text = trim_white_space(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    // from_chars takes no leading '+', and is_decimal_form refuses a second sign, so "+-5" is no
    // number.
    text.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity"))
    return sign * std::numeric_limits<double>::infinity();
  if (equals_ignoring_case(text, "nan")) return std::numeric_limits<double>::quiet_NaN();
  if (!is_decimal_form(text)) return std::nullopt;

  double value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure == std::errc::result_out_of_range)
    return sign * (overflows(text) ? std::numeric_limits<double>::infinity() : 0.0);
  if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return sign * value;
}

}  // namespace kovel::system_monitor
