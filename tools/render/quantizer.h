#pragma once
// Integer output samples, quantized here rather than by libsndfile (whose conversion floors, a DC offset of
// half a step): round to nearest, with optional triangular (TPDF) dither of one step peak, zero mean and
// reproducible from a fixed seed. A sample that already lies on the output grid is written unchanged, so that
// a render that leaves the audio alone (bypass, Mix 0, the module off) gives back a same-width input bit for
// bit, and exact digital silence stays silent.

#include <cmath>
#include <cstdint>

namespace norvel::render {

class Quantizer {
public:
    // `bits`: 8 to 32, the output's sample width.
    Quantizer(int bits, bool dither)
        : scale_(std::ldexp(1.0, bits - 1)), toInt32_(std::ldexp(1.0, 32 - bits)), dither_(dither) {}

    // The sample as libsndfile's int functions take it: the output's integer in the top `bits` of 32, clipped
    // at full scale.
    std::int32_t operator()(double sample) {
        double level = sample * scale_;
        const double nearest = std::nearbyint(level);
        if (std::fabs(level - nearest) <= kOnGrid)
            level = nearest;
        else
            level = std::nearbyint(dither_ ? level + uniform() - uniform() : level);
        level = level > scale_ - 1.0 ? scale_ - 1.0 : level >= -scale_ ? level : -scale_; // also a NaN's end
        return static_cast<std::int32_t>(level * toInt32_);
    }

private:
    // Within this many steps of the grid a sample counts as on it: a path that settled to a gain of 1 - 1e-13
    // (a finished cross-fade) has not processed the audio. A processed sample lands this close by chance once
    // in half a million.
    static constexpr double kOnGrid = 1e-6;

    // Uniform in [0, 1), from an xorshift generator.
    double uniform() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<double>(state_ >> 11) * 0x1.0p-53;
    }

    const double scale_;
    const double toInt32_;
    const bool dither_;
    std::uint64_t state_ = 0x9E3779B97F4A7C15u;
};

} // namespace norvel::render
