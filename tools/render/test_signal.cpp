#include "test_signal.h"

#include <algorithm>
#include <cmath>

namespace norvel::render {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kBeatSeconds = 0.5;
constexpr double kToneStart = 1.0;
constexpr double kFadeSeconds = 0.02;

// Drum hit `age` seconds after its start: a sine whose pitch falls from 165 Hz to 45 Hz within about
// 25 ms (the phase is the integral of that exponential glide), decaying with 120 ms; plus a 6 ms burst
// of noise for the attack.
double drum(double age, double noise) {
    constexpr double glide = 0.025;
    const double phase = kTwoPi * (45.0 * age + 120.0 * glide * (1.0 - std::exp(-age / glide)));
    return 0.45 * std::exp(-age / 0.12) * std::sin(phase) + 0.2 * std::exp(-age / 0.006) * noise;
}

// A 110 Hz tone with two harmonics, faded in and out over 20 ms; the right channel a little out of phase.
double tone(double t, double end, int channel) {
    if (t < kToneStart)
        return 0.0;
    const double fade = std::min({1.0, (t - kToneStart) / kFadeSeconds, (end - t) / kFadeSeconds});
    const double phase = kTwoPi * 110.0 * t + 0.3 * channel;
    return fade * 0.07 * (std::sin(phase) + 0.5 * std::sin(2.0 * phase) + 0.25 * std::sin(3.0 * phase));
}

} // namespace

double TestSignal::noise(int channel) {
    std::uint32_t& state = noiseState_[channel];
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0; // 24 bits to [-1, 1)
}

sf_count_t TestSignal::read(double* interleaved, sf_count_t count) {
    const sf_count_t n = std::min(count, kFrames - position_);
    const double end = static_cast<double>(kFrames) / kSampleRate;
    for (sf_count_t i = 0; i < n; ++i, ++position_) {
        const double t = static_cast<double>(position_) / kSampleRate;
        const double age = t - std::floor(t / kBeatSeconds) * kBeatSeconds;
        for (int c = 0; c < 2; ++c)
            interleaved[2 * i + c] = drum(age, noise(c)) + tone(t, end, c);
    }
    return n;
}

} // namespace norvel::render
