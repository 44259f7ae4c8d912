#pragma once
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ravelpix {

// The length of the LZW code giflib writes for a frame's pixels, worked out by playing its
// coder through without writing anything, so that ways of writing one frame can be weighed
// before one is written. Runs of one colour are taken a stretch at a time, not a pixel at a
// time: mostly a frame is the transparent colour.
class GifCodeLength {
  public:
    GifCodeLength();

    // The bytes of code (without the block lengths around them) that giflib's EGifPutLine
    // writes for count pixels, each below 2^code_bits (2 to 4), as one image; or, as soon as
    // they are sure to be more than `beyond`, a count over it.
    long bytes(const std::uint8_t* pixels, std::size_t count, int code_bits, long beyond = LONG_MAX);

  private:
    static constexpr int max_code = 4095;
    static constexpr int colours = 16;

    struct Coder;

    // The code of each string followed by each colour; 0: none (no string is code 0's child).
    std::vector<std::array<std::uint16_t, colours>> m_next;
    // The strings of one colour repeated: m_runs[c][k] is the code of k pixels of colour c, for
    // k up to m_run_length[c]; and for each code, the length of its run (0: it is none).
    std::vector<std::array<std::uint16_t, max_code + 2>> m_runs;
    std::array<int, colours> m_run_length{};
    std::vector<std::uint16_t> m_run_of_code;
    int m_codes_used = 0; // the rows of m_next the last image wrote into
};

} // namespace ravelpix
