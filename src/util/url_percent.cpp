// Percent-encoding and decoding with the URL standard's encode sets.
#include <array>

#include "util/url_detail.h"

namespace kovel::url::detail {
namespace {

constexpr std::uint8_t bits(EncodeSet set) { return static_cast<std::uint8_t>(set); }

// For each byte, the encode sets that hold it.
constexpr std::array<std::uint8_t, 256> make_membership() {
  std::array<std::uint8_t, 256> table{};
  constexpr std::uint8_t all = 0x3F;
  for (int c = 0; c < 256; ++c) {
    if (c < 0x20 || c > 0x7E) table[c] = all;
  }
  auto add = [&table](std::string_view chars, std::uint8_t sets) {
    for (char c : chars) table[static_cast<unsigned char>(c)] |= sets;
  };
  const std::uint8_t from_fragment = bits(EncodeSet::fragment);
  const std::uint8_t from_query =
      bits(EncodeSet::query) | bits(EncodeSet::special_query) | bits(EncodeSet::path) | bits(EncodeSet::userinfo);
  const std::uint8_t from_path = bits(EncodeSet::path) | bits(EncodeSet::userinfo);
  add(" \"<>", from_fragment | from_query);
  add("`", from_fragment | from_path);
  add("#", from_query);
  add("'", bits(EncodeSet::special_query));
  add("?{}", from_path);
  add("/:;=@[\\]^|", bits(EncodeSet::userinfo));
  return table;
}

constexpr std::array<std::uint8_t, 256> membership = make_membership();
constexpr char hex_digits[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void percent_encode(std::string& out, std::string_view text, EncodeSet set) {
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!(membership[byte] & bits(set))) continue;
    const char encoded[] = {'%', hex_digits[byte >> 4], hex_digits[byte & 0xF]};
    out.append(text, plain_from, i - plain_from);
    out.append(encoded, 3);
    plain_from = i + 1;
  }
  out.append(text, plain_from);
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace kovel::url::detail
