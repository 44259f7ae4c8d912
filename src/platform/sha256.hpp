#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ravelpix {

// SHA-256, fed in pieces: what a recording's digest says of a run's canvas and files, in the
// form sha256sum prints, so a saved file can be checked against it by hand.
class Sha256 {
  public:
    Sha256();
    void update(std::string_view bytes);
    // The digest of everything fed, as 64 lowercase hex digits; the sum starts again.
    std::string hex();

  private:
    void block(const std::uint8_t* data);

    std::array<std::uint32_t, 8> m_state;
    std::array<std::uint8_t, 64> m_pending{};
    std::size_t m_pending_size = 0;
    std::uint64_t m_length = 0;
};

inline std::string sha256_hex(std::string_view bytes) {
    Sha256 sum;
    sum.update(bytes);
    return sum.hex();
}

} // namespace ravelpix
