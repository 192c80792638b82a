#pragma once

// Test audio and sample bits shared by the processor's tests. The signal is made with the project's own math
// functions, so it is the same on every platform and so are the sessions hashed from it.

#include "dsp/portable_math.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace kt514::test {

inline std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline std::uint32_t bits(float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Deterministic test audio: tones and noise with level changes, silence, exact and negative zeros and
// subnormal samples, so that every branch of the chain and of the subnormal flush is taken.
inline std::vector<double> testSignal(std::size_t length, std::uint64_t seed) {
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    const auto uniform = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) * 0x1.0p-53 * 2.0 - 1.0;
    };
    std::vector<double> signal(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i);
        const double level =
            (i / 3000) % 4 == 3 ? 0.0 : kt514::portable::pow(10.0, -2.5 * static_cast<double>((i / 3000) % 4));
        signal[i] =
            level * (0.6 * kt514::portable::sin(t * 0.0123 * (1.0 + static_cast<double>(seed))) + 0.4 * uniform());
        const double pick = uniform();
        if (pick > 0.998)
            signal[i] = 1e-310 * uniform();
        else if (pick < -0.998)
            signal[i] = pick < -0.999 ? -0.0 : 0.0;
    }
    return signal;
}

} // namespace kt514::test
