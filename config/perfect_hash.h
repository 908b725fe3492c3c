// Perfect hashing of a small fixed key set: N distinct keys in N slots, each
// key alone in the slot its seeded hash picks, so that a lookup hashes once
// and compares with one candidate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kovel::config {

// FNV-1a over the key, started from a seed-dependent offset, then mixed so
// that the low bits depend on every byte.
constexpr std::uint64_t seeded_hash(std::string_view key, std::uint64_t seed) {
  std::uint64_t hash = 0xcbf29ce484222325ull ^ (seed * 0x9e3779b97f4a7c15ull);
  for (char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  return hash;
}

constexpr std::size_t perfect_hash_slot(std::string_view key, std::uint64_t seed,
                                        std::size_t slot_count) {
  return static_cast<std::size_t>(seeded_hash(key, seed) % slot_count);
}

// The layout is found when the program is compiled: the first seed under
// which no two keys share a slot. A random seed succeeds with probability
// N!/N^N, which keeps the search short for the handful of keys it serves.
template <std::size_t N>
class PerfectHash {
  static_assert(N > 0, "a perfect hash needs at least one key");

 public:
  consteval explicit PerfectHash(const std::array<std::string_view, N>& keys) : keys_(keys) {
    for (std::size_t i = 0; i < N; ++i) {
      for (std::size_t j = i + 1; j < N; ++j) {
        if (keys[i] == keys[j]) throw "perfect hash: a key is given twice";
      }
    }
    for (std::uint64_t seed = 0; seed < max_seeds; ++seed) {
      if (place_all(seed)) {
        seed_ = seed;
        return;
      }
    }
    throw "perfect hash: no seed places every key alone";
  }

  constexpr std::uint64_t seed() const { return seed_; }
  constexpr const std::array<std::string_view, N>& keys() const { return keys_; }
  // The slot of keys()[index].
  constexpr std::size_t slot_of(std::size_t index) const { return slots_[index]; }

 private:
  static constexpr std::uint64_t max_seeds = 100000;

  constexpr bool place_all(std::uint64_t seed) {
    std::array<bool, N> taken{};
    for (std::size_t i = 0; i < N; ++i) {
      const std::size_t slot = perfect_hash_slot(keys_[i], seed, N);
      if (taken[slot]) return false;
      taken[slot] = true;
      slots_[i] = slot;
    }
    return true;
  }

  std::array<std::string_view, N> keys_;
  std::array<std::size_t, N> slots_{};
  std::uint64_t seed_ = 0;
};

}  // namespace kovel::config
