#pragma once
// Integer output samples, quantized here rather than by libsndfile (whose conversion floors, a DC offset of
// half a step): round to nearest, with optional triangular (TPDF) dither of one step peak, zero mean and
// reproducible from a fixed seed. A sample that already lies on the output grid is written unchanged, so that
// a render that leaves the audio alone (bypass, Mix 0, the module off) gives back a same-width input bit for
// bit, and exact digital silence stays silent.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace norvel::render {

class Quantizer {
public:
    // `bits`: 8 to 32, the output's sample width.
    Quantizer(int bits, bool dither)
        : scale_(std::ldexp(1.0, bits - 1)), toInt32_(std::ldexp(1.0, 32 - bits)), dither_(dither) {}

    // The samples as libsndfile's int functions take them: the output's integers in the top `bits` of 32,
    // clipped at full scale.
    void operator()(const double* samples, std::int32_t* out, std::size_t count) {
        if (!dither_) {
            // Undithered, a sample near the grid rounds to it anyway, and rounding commutes with clipping at whole
            // steps: clipped first, one simple loop the compiler vectorises.
            for (std::size_t i = 0; i < count; ++i)
                out[i] = toInt32(nearestSmall(clipped(samples[i] * scale_)));
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const double level = samples[i] * scale_;
            const double onGrid = nearest(level);
            if (std::fabs(level - onGrid) <= kOnGrid) {
                out[i] = toInt32(onGrid);
                continue;
            }
            const double rise = uniform();
            out[i] = toInt32(nearest(level + rise - uniform()));
        }
    }

private:
    // Within this many steps of the grid a sample counts as on it: a path that settled to a gain of 1 - 1e-13
    // (a finished cross-fade) has not processed the audio. A processed sample lands this close by chance once
    // in half a million.
    static constexpr double kOnGrid = 1e-6;

    // Round half to even, as nearbyint does in the default rounding mode, without a call into libm: adding and taking
    // away 1.5 * 2^52 leaves no fraction. Exact within +-2^51, which holds every clipped level.
    static double nearestSmall(double level) { return (level + 0x1.8p52) - 0x1.8p52; }
    static double nearest(double level) {
        return std::fabs(level) < 0x1p51 ? nearestSmall(level) : std::nearbyint(level);
    }

    double clipped(double level) const {
        return std::min(std::max(-scale_, level), scale_ - 1.0); // NaN ends at -scale_
    }
    std::int32_t toInt32(double level) const { return static_cast<std::int32_t>(clipped(level) * toInt32_); }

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
