#include "util/base64.h"

#include <array>

#include "util/base64_blocks.h"

namespace kovel::base64 {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int16_t, 256> make_decode_table() {
  std::array<std::int16_t, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int16_t>(i);
  return table;
}
constexpr auto decode_table = make_decode_table();

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    out += alphabet[n >> 18 & 63];
    out += alphabet[n >> 12 & 63];
    out += alphabet[n >> 6 & 63];
    out += alphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  std::uint32_t n = bytes[i] << 16;
  if (rest == 2) n |= bytes[i + 1] << 8;
  out += alphabet[n >> 18 & 63];
  out += alphabet[n >> 12 & 63];
  out += rest == 2 ? alphabet[n >> 6 & 63] : '=';
  out += '=';
  return out;
}

std::string encode(std::string_view bytes) {
  return encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const std::size_t digits = last ? 4 - padding : 4;
    std::uint32_t n = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      int value = 0;
      if (j < digits) {
        value = decode_table[static_cast<unsigned char>(text[i + j])];
        if (value < 0) return std::nullopt;
      }
      n = n << 6 | static_cast<std::uint32_t>(value);
    }
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (digits > 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (digits > 3) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

std::optional<ChunkBytes> decode_chunk(std::string_view text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  ChunkBytes out(size / 4 * 3 + 3 + detail::block_overrun);
  std::uint8_t* to = out.data();
  std::uint32_t bits = 0;
  int pending = 0;  // bits waiting in `bits`, always fewer than 8 between symbols
  std::size_t i = 0;
  while (i < size) {
    // Whole blocks of plain symbols while nothing is pending: all of a
    // download's chunk but its end.
    if (pending == 0) {
      const std::size_t taken = detail::decode_blocks(in + i, size - i, to);
      i += taken;
      to += taken / 4 * 3;
      if (i == size) break;
    }
    // Four plain symbols at a time while nothing is pending: the common case.
    if (pending == 0 && i + 4 <= size) {
      const int a = decode_table[in[i]], b = decode_table[in[i + 1]], c = decode_table[in[i + 2]],
                d = decode_table[in[i + 3]];
      if ((a | b | c | d) >= 0) {
        const std::uint32_t n = static_cast<std::uint32_t>(a << 18 | b << 12 | c << 6 | d);
        *to++ = static_cast<std::uint8_t>(n >> 16);
        *to++ = static_cast<std::uint8_t>(n >> 8);
        *to++ = static_cast<std::uint8_t>(n);
        i += 4;
        continue;
      }
    }
    const unsigned char symbol = in[i++];
    if (symbol == '=') break;
    if (symbol == ' ' || symbol == '\t' || symbol == '\n' || symbol == '\r') continue;
    const int value = decode_table[symbol];
    if (value < 0) return std::nullopt;
    bits = (bits << 6 | static_cast<std::uint32_t>(value)) & 0x3FFF;
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      *to++ = static_cast<std::uint8_t>(bits >> pending);
    }
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
  return out;
}

}  // namespace kovel::base64
