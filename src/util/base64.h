// Base64 with the standard alphabet and padding (RFC 4648, section 4).
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovel::base64 {

std::string encode(std::span<const std::uint8_t> bytes);
std::string encode(std::string_view bytes);

// Strict decoding: only the alphabet, padding only at the end, length a
// multiple of four. Answers nothing for anything else.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

// Bytes whose room is not zeroed first: the decoder writes all of it at once.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Arguments>
  void construct(U* at, Arguments&&... arguments) {
    ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
  }
};
using ChunkBytes = std::vector<std::uint8_t, UnfilledAllocator<std::uint8_t>>;

// Lenient decoding for text that arrives in pieces: tab, line feed, carriage
// return and space are skipped, the first "=" ends the data, and left-over
// bits are dropped. Any other byte outside the alphabet answers nothing.
std::optional<ChunkBytes> decode_chunk(std::string_view text);

}  // namespace kovel::base64
