// The search's pseudo-random numbers: the sequence a run's moves, acceptance
// test and edge rebuilds draw from. Each run owns its generator. It is the
// additive feedback one behind the GNU C library's rand() (31 words, taps 3
// and 31, the low bit dropped), written out here so that a draw is an
// inline add instead of a locked library call (about 9 % of a search's
// time went there), while a seed gives the same sequence as srand() did.
#pragma once

#include <array>
#include <cstdint>

class Search_Random {
 public:
  constexpr explicit Search_Random(unsigned seed = 1) { reseed(seed); }

  constexpr void reseed(unsigned seed) {
    if (seed == 0) seed = 1;
    // The words are filled by the minimal standard generator (16807 modulo
    // 2^31 - 1), started from the seed read as a signed 32-bit value.
    auto word = static_cast<std::int32_t>(seed);
    state_[0] = static_cast<std::uint32_t>(word);
    for (std::size_t i = 1; i < kWords; ++i) {
      const std::int64_t hi = word / 127773;
      const std::int64_t lo = word % 127773;
      std::int64_t next = 16807 * lo - 2836 * hi;
      if (next < 0) next += 2147483647;
      word = static_cast<std::int32_t>(next);
      state_[i] = static_cast<std::uint32_t>(word);
    }
    front_ = kTap;
    rear_ = 0;
    for (int k = 0; k < 10 * static_cast<int>(kWords); ++k) next();
  }

  /// The next value, in [0, 2^31 - 1].
  constexpr int next() {
    const std::uint32_t value = state_[front_] + state_[rear_];
    state_[front_] = value;
    front_ = front_ + 1 == kWords ? 0 : front_ + 1;
    rear_ = rear_ + 1 == kWords ? 0 : rear_ + 1;
    return static_cast<int>(value >> 1);
  }

 private:
  static constexpr std::size_t kWords = 31;
  static constexpr std::size_t kTap = 3;
  std::array<std::uint32_t, kWords> state_{};
  std::size_t front_ = kTap;
  std::size_t rear_ = 0;
};

/// A pseudo-random number in [0, 1) with three decimals.
inline float rand_01(Search_Random& random) { return static_cast<float>(random.next() % 1000) / 1000.0f; }
