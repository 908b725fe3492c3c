// Base64 with the standard alphabet and padding (RFC 4648, section 4).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovel::base64 {

std::string encode(std::span<const std::uint8_t> bytes);
std::string encode(std::string_view bytes);

// Strict decoding: only the alphabet, padding only at the end, length a
// multiple of four. Answers nothing for anything else.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

// Lenient decoding for text that arrives in pieces: tab, line feed, carriage
// return and space are skipped, the first "=" ends the data, and left-over
// bits are dropped. Any other byte outside the alphabet answers nothing.
std::optional<std::vector<std::uint8_t>> decode_chunk(std::string_view text);

}  // namespace kovel::base64
