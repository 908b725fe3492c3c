#include "util/base64_blocks.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kovel::base64::detail {

#if defined(__x86_64__)
namespace {

// Each symbol is classified by its high and low nibbles at once: a pair
// whose two table entries share a bit is outside the alphabet. The high
// nibble (with '/' set apart) then picks the offset that turns the symbol
// into its 6-bit value; multiply-adds pack four values into three bytes.
__attribute__((target("avx2"))) std::size_t decode_blocks_avx2(const unsigned char* in, std::size_t size,
                                                               std::uint8_t* out) {
  const __m256i low_classes =
      _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A,
                       0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i high_classes =
      _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
                       0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  const __m256i offsets = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4, -65,
                                           -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i nibble = _mm256_set1_epi8(0x2F);
  const __m256i pack_pairs = _mm256_set1_epi32(0x01400140);
  const __m256i pack_quads = _mm256_set1_epi32(0x00011000);
  const __m256i byte_order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4,
                                              10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i lane_order = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, -1, -1);

  std::size_t taken = 0;
  for (; taken + 32 <= size; taken += 32, out += 24) {
    __m256i symbols = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + taken));
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(symbols, 4), nibble);
    const __m256i low = _mm256_and_si256(symbols, nibble);
    if (!_mm256_testz_si256(_mm256_shuffle_epi8(low_classes, low), _mm256_shuffle_epi8(high_classes, high))) break;
    const __m256i slashes = _mm256_cmpeq_epi8(symbols, nibble);
    symbols = _mm256_add_epi8(symbols, _mm256_shuffle_epi8(offsets, _mm256_add_epi8(slashes, high)));
    __m256i bytes = _mm256_madd_epi16(_mm256_maddubs_epi16(symbols, pack_pairs), pack_quads);
    bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(bytes, byte_order), lane_order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
  }
  return taken;
}

const bool has_avx2 = __builtin_cpu_supports("avx2");

}  // namespace

std::size_t decode_blocks(const unsigned char* in, std::size_t size, std::uint8_t* out) {
  return has_avx2 ? decode_blocks_avx2(in, size, out) : 0;
}
#else
std::size_t decode_blocks(const unsigned char*, std::size_t, std::uint8_t*) { return 0; }
#endif

}  // namespace kovel::base64::detail
