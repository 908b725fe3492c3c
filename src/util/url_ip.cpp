// IPv4 and IPv6 hosts: parsing every form the URL standard accepts
// ("0x7f.1", "2130706433", "::ffff:1.2.3.4") and their one serialization.
#include <array>
#include <vector>

#include "util/url_detail.h"

namespace kovel::url::detail {
namespace {

// Turns address text into numbers and writes those numbers back in a single form, so that
// different spellings of one address compare equal as strings. ends_in_number decides whether a
// domain must be an IPv4 address; ipv4_host then splits it, reads each part and packs the parts
// into 32 bits. ipv6_host fills eight 16-bit pieces and serializes them. Failures travel as empty
// optionals and become error texts only in the two host functions.
constexpr std::uint64_t too_large = std::uint64_t{1} << 40;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One dotted part in decimal, octal ("0" prefix) or hex ("0x" prefix);
// values past 2^40 all read as too_large, which every caller rejects.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    // A bare "0x" leaves no digits, so the loop is skipped and the part reads as 0.
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : part) {
    const int digit = hex_value(c);
    // The radix check makes "08" fail, since 8 is not an octal digit.
    if (digit < 0 || digit >= radix) return std::nullopt;
    // Clamping at each step keeps long digit runs from wrapping round to a small, valid number,
    // while later characters are still checked.
    value = std::min(value * radix + digit, too_large);
  }
  return value;
}

// The dotted parts, without the one empty part a trailing dot leaves.
std::vector<std::string_view> ipv4_parts(std::string_view domain) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = domain.find('.', start);
    // With no dot left, dot - start is still a huge count, which substr cuts to the end of the
    // text.
    parts.push_back(domain.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // "1.2.3.4." gives four parts. The size check keeps the single empty part of an empty domain, so
  // the result has at least one element.
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  return parts;
}

using Ipv6Address = std::array<std::uint16_t, 8>;

// piece_index is the next piece to fill, and compress is the index just after the "::", or -1
// while none was seen.
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  int piece_index = 0;
  int compress = -1;
  std::size_t pointer = 0;
  auto at = [&input](std::size_t i) { return i < input.size() ? input[i] : '\0'; };

  if (at(0) == ':') {
    if (at(1) != ':') return std::nullopt;
    pointer = 2;
    // The "::" uses up one piece, which stays zero, so it stands for at least one zero piece.
    compress = ++piece_index;
  }
  while (pointer < input.size()) {
    if (piece_index == 8) return std::nullopt;
    if (input[pointer] == ':') {
      if (compress >= 0) return std::nullopt;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && hex_value(at(pointer)) >= 0) {
      value = value * 16 + hex_value(at(pointer));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      if (length == 0 || piece_index > 6) return std::nullopt;
      // The digits just read as hex belong to the first decimal number, so they are read again.
      pointer -= length;
      int numbers_seen = 0;
      while (pointer < input.size()) {
        if (numbers_seen > 0) {
          if (input[pointer] != '.' || numbers_seen >= 4) return std::nullopt;
          ++pointer;
        }
        if (!is_digit(at(pointer))) return std::nullopt;
        int piece = -1;
        while (is_digit(at(pointer))) {
          const int digit = at(pointer) - '0';
          // A piece of 0 followed by another digit is a leading zero, so "01" fails while "0"
          // passes.
          if (piece == 0) return std::nullopt;
          piece = piece < 0 ? digit : piece * 10 + digit;
          if (piece > 255) return std::nullopt;
          ++pointer;
        }
        // Two decimal numbers share a piece: 1.2 gives 1 * 0x100 + 2 = 0x0102.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      // A single trailing colon fails, as in "1:"; in "1::" a second colon still follows here.
      if (pointer == input.size()) return std::nullopt;
    } else if (pointer < input.size()) {
      return std::nullopt;
    }
    address[piece_index++] = static_cast<std::uint16_t>(value);
  }
  if (compress >= 0) {
    // Pieces after the "::" move to the end, last one first. For "1::2", compress is 2 and
    // piece_index 3, so one swap exchanges pieces 7 and 2.
    int swaps = piece_index - compress;
    for (piece_index = 7; piece_index != 0 && swaps > 0; --piece_index, --swaps) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

// The first longest run of two or more zero pieces is written "::".
std::string serialize_ipv6(const Ipv6Address& address) {
  int compress = -1;
  // Starting at 1 leaves a lone zero piece written as "0".
  int longest = 1;
  for (int i = 0; i < 8;) {
    int run = 0;
    while (i + run < 8 && address[i + run] == 0) ++run;
    if (run > longest) {
      longest = run;
      compress = i;
    }
    i += run > 0 ? run : 1;
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == compress) {
      // Past the start, the piece before has already written one of the two colons.
      out += i == 0 ? "::" : ":";
      i += longest - 1;
      continue;
    }
    const std::uint16_t piece = address[i];
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (piece >> shift) & 0xF;
      if (digit == 0 && leading && shift > 0) continue;
      leading = false;
      out += hex[digit];
    }
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

}  // namespace

bool ends_in_number(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') {
    if (domain.size() == 1) return false;
    domain.remove_suffix(1);
  }
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_digit(c);
  // The digit test also catches "09", which is no valid octal number; the domain then fails in
  // ipv4_host instead of passing as a name.
  return all_digits || parse_ipv4_number(last).has_value();
}

Result<std::string> ipv4_host(std::string_view domain) {
  const std::vector<std::string_view> parts = ipv4_parts(domain);
  if (parts.size() > 4) return error("invalid IPv4 address");
  std::array<std::uint64_t, 4> numbers{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto number = parse_ipv4_number(parts[i]);
    if (!number || (i + 1 < parts.size() && *number > 255)) return error("invalid IPv4 address");
    numbers[i] = *number;
  }
  const std::size_t count = parts.size();
  std::uint64_t address = numbers[count - 1];
  // The last part fills all the bytes the earlier parts leave. In "127.1" it may take three bytes,
  // so it must be below 2^24; the address becomes (127 << 24) + 1, or 127.0.0.1.
  if (address >= (std::uint64_t{1} << (8 * (5 - count)))) return error("invalid IPv4 address");
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));

  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out += '.';
  }
  return out;
}

Result<std::string> ipv6_host(std::string_view inside) {
  const auto address = parse_ipv6(inside);
  if (!address) return error("invalid IPv6 address");
  return serialize_ipv6(*address);
}

}  // namespace kovel::url::detail
