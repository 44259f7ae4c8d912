#pragma once
#include <cstdint>

namespace ravelpix {

// A 24-bit linear congruential generator from a fixed seed: the same sequence every run, so
// sprays and rainbow strokes replay exactly.
class Random {
  public:
    float random_unit() {
        m_seed = static_cast<std::uint32_t>((std::uint64_t{m_seed} * 16598013u + 12820163u) % modulus);
        return static_cast<float>(m_seed) / static_cast<float>(modulus);
    }
    std::uint32_t seed() const { return m_seed; }

  private:
    static constexpr std::uint64_t modulus = 16777216;
    std::uint32_t m_seed = 327680;
};

} // namespace ravelpix
