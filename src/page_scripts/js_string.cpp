#include "page_scripts/page_scripts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "util/utf8.h"

namespace kovel::page_scripts {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Controls, format characters, separators other than the space, and private
// use (Unicode 17), in ascending order.
constexpr Range unprintable_ranges[] = {
    {0x0000, 0x001F},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},     {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},     {0x08E2, 0x08E2},   {0x1680, 0x1680},
    {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},     {0x205F, 0x2064},   {0x2066, 0x206F},
    {0x3000, 0x3000},   {0xE000, 0xF8FF},   {0xFEFF, 0xFEFF},     {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},   {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD},
};

bool is_noncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

bool is_unprintable(char32_t c) {
  if (is_noncharacter(c)) return true;
  const auto after = std::upper_bound(std::begin(unprintable_ranges), std::end(unprintable_ranges), c,
                                      [](char32_t value, const Range& range) { return value < range.first; });
  return after != std::begin(unprintable_ranges) && c <= std::prev(after)->last;
}

// `sequence` is one well-formed UTF-8 sequence.
char32_t decode(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
  if (sequence.size() == 1) return byte(0);
  char32_t c = byte(0) & (0x7F >> sequence.size());
  for (std::size_t i = 1; i < sequence.size(); ++i) c = (c << 6) | (byte(i) & 0x3F);
  return c;
}

bool starts_with_digit(std::string_view text) { return !text.empty() && text.front() >= '0' && text.front() <= '9'; }

}  // namespace

std::string js_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  while (!text.empty()) {
    const utf8::Sequence sequence = utf8::read_sequence(text);
    const std::string_view bytes = text.substr(0, sequence.bytes);
    text.remove_prefix(sequence.bytes);
    if (!sequence.well_formed) {
      out += "\xEF\xBF\xBD";
      continue;
    }
    const char32_t c = decode(bytes);
    switch (c) {
      case U'"':
        out += "\\\"";
        continue;
      case U'\\':
        out += "\\\\";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      // Before a digit, \0 would read as an octal escape, which strict code rejects.
      case U'\0':
        out += starts_with_digit(text) ? "\\u{0}" : "\\0";
        continue;
      default:
        break;
    }
    if (c == U'<' || is_unprintable(c)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
      continue;
    }
    out += bytes;
  }
  out += '"';
  return out;
}

}  // namespace kovel::page_scripts
