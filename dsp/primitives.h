#pragma once

// The filter and envelope building blocks of the signal processor, one sample at a time. Their two-channel
// lane versions, which the processor runs, are in dsp/channel_pair.h; each performs exactly these
// operations in this order.

#include "dsp/portable_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kt514 {

// 0 for a non-zero x below the smallest normal double in magnitude; otherwise x (zeros, NaN and
// infinities pass). Written as a rarely taken branch so that the common case adds no latency to the
// recursions that call it.
inline double flushSubnormal(double x) noexcept {
    if (__builtin_expect(!(std::fabs(x) < 2.2250738585072014e-308), 1))
        return x;
    return x == 0.0 ? x : 0.0;
}

// x / (x^2 / 4 + 1): odd, slope 1 at 0, peaks at +-1 for x = +-2.
inline double saturate(double x) noexcept {
    return x / ((0.25 * x) * x + 1.0);
}

// Coefficient of a one-pole filter at f Hz: 1 - exp(-2 pi f / fs), in that order of operations.
inline double onePoleCoefficient(double frequencyHz, double sampleRate) {
    return 1.0 - portable::exp(frequencyHz * (-6.283185307179586) / sampleRate);
}

// One step of a one-pole recursion toward x: (1 - c) * state + x * c, flushed.
inline double onePoleStep(double state, double x, double c) noexcept {
    return flushSubnormal((1.0 - c) * state + x * c);
}

// Parameter smoother: value += (target - value) * coefficient, as (1 - c) * value + target * c.
struct OnePole {
    double coefficient = 0.0;
    double target = 0.0;
    double value = 0.0;

    void configure(double frequencyHz, double sampleRate) { coefficient = onePoleCoefficient(frequencyHz, sampleRate); }
    double tick() noexcept {
        value = onePoleStep(value, target, coefficient);
        return value;
    }
    void clear() noexcept { value = 0.0; }
};

// One-pole low-pass: state = (1 - c) * state + x * c.
struct LowPass {
    double coefficient = 0.0;
    double state = 0.0;

    void configure(double frequencyHz, double sampleRate) { coefficient = onePoleCoefficient(frequencyHz, sampleRate); }
    double tick(double x) noexcept {
        state = onePoleStep(state, x, coefficient);
        return state;
    }
    void clear() noexcept { state = 0.0; }
};

// Second-order section, direct form I, a0 normalised to 1:
// y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, summed left to right.
// A default section passes its input unchanged.
struct Biquad {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;

    double tick(double x) noexcept {
        const double y = flushSubnormal(b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
        x2 = flushSubnormal(x1);
        x1 = flushSubnormal(x);
        y2 = flushSubnormal(y1);
        y1 = y;
        return y;
    }
    void clear() noexcept { x1 = x2 = y1 = y2 = 0.0; }
};

// Peak follower with hold: a sample above the envelope attacks and restarts the hold; below it the
// envelope holds for holdSamples, then releases. Inputs below -96 dB count as silence unless holding.
struct PeakHoldEnvelope {
    static constexpr double kSilenceFloor = 1.58489319246111e-05; // -96 dB

    double attack = 0.0;
    double release = 0.0;
    double envelope = 0.0;
    std::int32_t holdSamples = 0;
    std::int32_t holdCounter = 0;

    // Attack 0.16905 ms, release 28.0035 ms, hold 13.138125 ms; the envelope is left as it is.
    void configure(double sampleRate) {
        attack = 1.0 - portable::exp(-1000.0 / (sampleRate * 0.16905));
        release = 1.0 - portable::exp(-1000.0 / (sampleRate * 28.0035));
        // Bounded so that no rate can overflow the count.
        holdSamples = static_cast<std::int32_t>(std::min(sampleRate * 13.138125 / 1000.0, 2147483647.0));
    }
    void tick(double x) noexcept {
        double d = std::fabs(flushSubnormal(x));
        if (holdCounter > 0 && envelope > d) {
            --holdCounter;
            d = envelope;
        } else if (d < kSilenceFloor) {
            d = 0.0;
        }
        double coefficient = release;
        if (d > envelope) {
            coefficient = attack;
            holdCounter = holdSamples;
        }
        envelope = flushSubnormal(envelope * (1.0 - coefficient) + d * coefficient);
    }
    void clear() noexcept {
        envelope = 0.0;
        holdCounter = 0;
    }
};

// Meter ballistics on |x|: attack while above the value, release otherwise (ties and NaN release).
struct MeterEnvelope {
    double attack = 0.0;
    double release = 0.0;
    double value = 0.0;

    void configure(double attackMs, double releaseMs, double sampleRate) {
        attack = 1.0 - portable::exp(-1000.0 / (sampleRate * attackMs));
        release = 1.0 - portable::exp(-1000.0 / (sampleRate * releaseMs));
    }
    void tick(double x) noexcept {
        const double a = std::fabs(x);
        const double coefficient = a > value ? attack : release;
        value = flushSubnormal((1.0 - coefficient) * value + a * coefficient);
    }
    void clear() noexcept { value = 0.0; }
};

} // namespace kt514
