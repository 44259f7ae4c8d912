#pragma once
#include <algorithm>
#include <cmath>

namespace ravelpix {

// Reals that become pixels or colour numbers go to the nearest integer, a value exactly
// halfway going to the even neighbour (8.5 gives 8, 9.5 gives 10).
inline int round_half_even(double value) {
    const double limited = std::clamp(value, -1.0e9, 1.0e9);
    return static_cast<int>(std::nearbyint(limited));
}

// A value held in a single-precision variable: rounded to the nearest float.
inline double to_single(double value) {
    return static_cast<double>(static_cast<float>(value));
}

} // namespace ravelpix
