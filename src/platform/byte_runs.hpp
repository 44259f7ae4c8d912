#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ravelpix {

// How many of the n bytes from the first on equal it (none when n is 0), looked at 32 and then
// eight at a time: the long runs of one colour in a picture go by quickly.
inline std::size_t run_length(const std::uint8_t* bytes, std::size_t n) {
    if (n == 0) return 0;
    const std::uint64_t repeated = 0x0101010101010101ull * bytes[0];
    std::size_t length = 0;
    for (std::uint64_t words[4]; length + 32 <= n; length += 32) {
        std::memcpy(words, bytes + length, 32);
        if ((words[0] ^ repeated) | (words[1] ^ repeated) | (words[2] ^ repeated) | (words[3] ^ repeated)) break;
    }
    for (std::uint64_t word = 0; length + 8 <= n; length += 8) {
        std::memcpy(&word, bytes + length, 8);
        if (const std::uint64_t differs = word ^ repeated)
            return length + static_cast<std::size_t>(std::countr_zero(differs)) / 8;
    }
    while (length < n && bytes[length] == bytes[0])
        ++length;
    return length;
}

} // namespace ravelpix
