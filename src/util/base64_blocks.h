// Decoding runs of 32 base64 symbols at a time with AVX2, for the chunks
// that downloads arrive in. Builds on the compiler's x86 intrinsics; the
// processor is asked once whether it has them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kovel::base64::detail {

// Decodes whole blocks of 32 symbols from `in` while every symbol of a
// block is of the standard alphabet (no padding, no white space), 24 bytes
// to a block; answers how many symbols it took, a multiple of 32, and 0
// without AVX2. Writes up to 8 bytes past the decoded ones at `out`.
std::size_t decode_blocks(const unsigned char* in, std::size_t size, std::uint8_t* out);

inline constexpr std::size_t block_overrun = 8;

}  // namespace kovel::base64::detail
