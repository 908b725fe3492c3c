/*
 * Two inverse conversions built on one escape marker. shown_path goes through the path sequence by
 * sequence and escapes what is malformed; system_path undoes the escapes, then runs shown_path on
 * its result and accepts only a text that comes out the same. A change to one has to be matched in
 * the other.
 */
#include "file_manager/shown_path.h"

#include "util/utf8.h"

namespace kovel::file_manager {
namespace {

constexpr std::string_view marker = "\xEF\xBF\xBD";  // U+FFFD
constexpr char hex_digits[] = "0123456789abcdef";

// Upper-case digits give nothing, as shown_path writes only lower-case ones.
std::optional<unsigned char> hex_value(char digit) {
  for (unsigned char value = 0; value < 16; ++value)
    if (hex_digits[value] == digit) return value;
  return std::nullopt;
}

}  // namespace

std::string shown_path(std::string_view path) {
  std::string shown;
  shown.reserve(path.size());
  while (!path.empty()) {
    const utf8::Sequence sequence = utf8::read_sequence(path);
    const std::string_view piece = path.substr(0, sequence.bytes);
    if (!sequence.well_formed) {
      for (const char byte : piece) {
        const auto value = static_cast<unsigned char>(byte);
        shown.append(marker);
        // 0xff gives 15 and 15, so "ff"; 0x80 gives 8 and 0, so "80".
        shown.push_back(hex_digits[value >> 4]);
        shown.push_back(hex_digits[value & 0xF]);
      }
    } else if (piece == marker) {
      shown.append(marker).append(marker);
    } else {
      shown.append(piece);
    }
    path.remove_prefix(sequence.bytes);
  }
  return shown;
}

std::optional<std::string> system_path(std::string_view shown) {
  std::string path;
  path.reserve(shown.size());
  for (std::string_view rest = shown; !rest.empty();) {
    // A NUL would end the path early in a system call.
    if (rest.front() == '\0') return std::nullopt;
    if (!rest.starts_with(marker)) {
      path.push_back(rest.front());
      rest.remove_prefix(1);
      continue;
    }
    rest.remove_prefix(marker.size());
    if (rest.starts_with(marker)) {
      path.append(marker);
      rest.remove_prefix(marker.size());
      continue;
    }
    // With fewer than two characters left there is no escape to read, and indexing would run past
    // the end.
    const auto high = rest.size() >= 2 ? hex_value(rest[0]) : std::nullopt;
    const auto low = rest.size() >= 2 ? hex_value(rest[1]) : std::nullopt;
    if (!high || !low) return std::nullopt;
    path.push_back(static_cast<char>(*high << 4 | *low));
    rest.remove_prefix(2);
  }
  // Only the one text a path is shown as stands for it: "\uFFFD41" is not
  // another way to write "A", and the shown text is UTF-8 throughout.
  if (shown_path(path) != shown) return std::nullopt;
  return path;
}

}  // namespace kovel::file_manager
