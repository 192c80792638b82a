#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kt514 {

// The normalized controls, each in [0, 1], and the bypass flag.
struct Parameters {
    double gain = 0.7868361902876972; // 27 dB of drive
    double body = 0.8250095620788229; // -1.75 dB body shelf
    double slay = 1.0;
    double loFi = 0.0;
    double moduleOn = 1.0;
    double mix = 1.0;
    double inputGain = 0.8; // 0 dB
    double meterMode = 0.5; // gain reduction
    bool bypass = false;
};

// Values 0 to 7 and Bypass are the host parameter IDs.
enum class Parameter : std::uint32_t {
    Gain = 0,
    Body = 1,
    Slay = 2,
    LoFi = 3,
    ModuleOn = 4,
    Mix = 5,
    InputGain = 6,
    MeterMode = 7,
    Bypass = 0x62706173, // 'bpas'
};

// Drive-and-limiter signal processor for one or two independent channels. All processing is in double
// precision; every recursive state passes through flushSubnormal, so nothing depends on the CPU's
// flush-to-zero mode. Setters, reset and the meter accessors must run between processing calls, on the
// processing thread. Nothing allocates after construction.
class Processor {
public:
    // Parameter smoother: value += (target - value) * coefficient, as (1 - c) * value + target * c.
    struct OnePole {
        double coefficient = 0.0;
        double target = 0.0;
        double value = 0.0;

        void configure(double frequencyHz, double sampleRate) {
            coefficient = onePoleCoefficient(frequencyHz, sampleRate);
        }
        double tick() noexcept {
            value = flushSubnormal((1.0 - coefficient) * value + target * coefficient);
            return value;
        }
        void clear() noexcept { value = 0.0; }
    };

    // One-pole low-pass: state = (1 - c) * state + x * c.
    struct LowPass {
        double coefficient = 0.0;
        double state = 0.0;

        void configure(double frequencyHz, double sampleRate) {
            coefficient = onePoleCoefficient(frequencyHz, sampleRate);
        }
        double tick(double x) noexcept {
            state = flushSubnormal((1.0 - coefficient) * state + x * coefficient);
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
        double attack = 0.0;
        double release = 0.0;
        double envelope = 0.0;
        std::int32_t holdSamples = 0;
        std::int32_t holdCounter = 0;

        // Attack 0.16905 ms, release 28.0035 ms, hold 13.138125 ms; the envelope is left as it is.
        void configure(double sampleRate) {
            attack = 1.0 - std::exp(-1000.0 / (sampleRate * 0.16905));
            release = 1.0 - std::exp(-1000.0 / (sampleRate * 28.0035));
            // Bounded so that no rate can overflow the count.
            holdSamples = static_cast<std::int32_t>(std::min(sampleRate * 13.138125 / 1000.0, 2147483647.0));
        }
        void tick(double x) noexcept {
            double d = std::fabs(flushSubnormal(x));
            if (holdCounter > 0 && envelope > d) {
                --holdCounter;
                d = envelope;
            } else if (d < 1.58489319246111e-05) {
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
            attack = 1.0 - std::exp(-1000.0 / (sampleRate * attackMs));
            release = 1.0 - std::exp(-1000.0 / (sampleRate * releaseMs));
        }
        void tick(double x) noexcept {
            const double a = std::fabs(x);
            const double coefficient = a > value ? attack : release;
            value = flushSubnormal((1.0 - coefficient) * value + a * coefficient);
        }
        void clear() noexcept { value = 0.0; }
    };

    // Filters, detector and gain reduction of one channel.
    struct ChannelState {
        LowPass loFiHighPassA;
        LowPass loFiHighPassB;
        LowPass loFiLowPassA;
        LowPass loFiLowPassB;
        Biquad loFiPeak;
        Biquad detectorShelf;
        PeakHoldEnvelope detector;
        Biquad bodyShelf;
        double gainFactor = 1.0; // 1 = no reduction, 0.0316227766 at most reduction

        // Clears the history; coefficients stay.
        void clear() noexcept;
    };

    // What the host binding reads after each block.
    struct StateSnapshot {
        double sampleRate;
        double inputGain;
        double drive;
        double mix;
        double channelGain[2];
        double levelMeter;
        double reductionMeter;
        std::int32_t loFiFade;
        std::int32_t moduleFade;
        bool loFiActive;
        bool moduleActive;
    };

    // A rate that is not above 0 (NaN included) gives 44100 Hz.
    explicit Processor(double sampleRate);

    // Takes a new rate (ignored unless above 0), clears all signal history and restarts the input-gain and
    // mix glides from 0. Parameters, fades and switches stay; so does the drive smoother.
    void reset(double sampleRate);

    const Parameters& parameters() const { return parameters_; }
    void setParameters(const Parameters& p);
    // Clamps value to [0, 1] (NaN gives 0); switches are on from 0.5. Unknown codes are ignored.
    void setParameter(Parameter which, double value);
    void setBypass(bool on) { parameters_.bypass = on; }

    // 0 for NaN and below 0, 1 above 1.
    static double clampNormalized(double x);
    // exp(x * 0.1151292546497); the factor is ln 10 / 20 as written, not computed.
    static double dbToLinear(double x);
    // pow(x, 1.2) * 36: 0 to 36 dB.
    static double gainDecibels(double x);
    // x * 120 - 96: -96 to +24 dB, 0 dB at 0.8.
    static double inputDecibels(double x);
    // x * 10 - 10: -10 to 0 dB.
    static double bodyDecibels(double x);
    // (pow(3000, 1 - x) - 1) / 2999: 0 at 1, 1 at 0.
    static double slayBias(double x);

    // 0 for a non-zero x below the smallest normal double in magnitude; otherwise x (zeros, NaN and
    // infinities pass). Written as a rarely taken branch so that the common case adds no latency to the
    // recursions that call it.
    static double flushSubnormal(double x) noexcept {
        if (__builtin_expect(!(std::fabs(x) < 2.2250738585072014e-308), 1))
            return x;
        return x == 0.0 ? x : 0.0;
    }
    // x / (x^2 / 4 + 1): odd, slope 1 at 0, peaks at +-1 for x = +-2.
    static double saturate(double x) noexcept { return x / ((0.25 * x) * x + 1.0); }
    // Peaking EQ and low shelf of the RBJ cookbook (Q form of alpha); gain is a linear amplitude ratio.
    static Biquad makePeak(double frequencyHz, double q, double gain, double sampleRate);
    static Biquad makeLowShelf(double frequencyHz, double q, double gain, double sampleRate);

    // Outputs may be the input buffers. Null pointers or a count of 0 do nothing.
    void processMono(const double* input, double* output, std::uint64_t count) noexcept;
    void processStereo(const double* inputLeft, const double* inputRight, double* outputLeft, double* outputRight,
                       std::uint64_t count) noexcept;
    void processMono(const float* input, float* output, std::uint64_t count) noexcept;
    void processStereo(const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight,
                       std::uint64_t count) noexcept;

    // 0 input level, 1 gain reduction, 2 output level.
    int meterMode() const;
    // Mode 1: -log10(1 - slay + reduction follower), +infinity when that is 0.
    // Modes 0 and 2: 1.1111 - 2 max(0.0556, level follower).
    double meterNeedle() const;
    StateSnapshot state() const;

private:
    // Coefficient of a one-pole filter at f Hz: 1 - exp(-2 pi f / fs), in that order of operations.
    static double onePoleCoefficient(double frequencyHz, double sampleRate) {
        return 1.0 - std::exp(frequencyHz * (-6.283185307179586) / sampleRate);
    }

    // The chain runs in two loops over runs of up to 64 frames (processor.cpp): frame by frame it is one long
    // dependency chain that keeps the processor waiting. Every state still sees exactly the per-frame
    // sequence of operations, so the results are the same.
    struct ChannelPair; // both channels' filter and detector state side by side (dsp/channel_pair.h)

    friend struct ProcessorTestAccess; // tests of coefficients and history (tests/dsp)

    void configureRateDependentState(bool clearState);
    void updateBodyCoefficients();
    template <int Channels, typename Sample>
    void processBlock(const Sample* inputLeft, const Sample* inputRight, Sample* outputLeft, Sample* outputRight,
                      std::uint64_t count) noexcept;
    int nextRunLength(std::uint64_t remaining) const noexcept;
    template <int Channels, typename Sample>
    void processRun(ChannelPair& working, const Sample* inputLeft, const Sample* inputRight, Sample* outputLeft,
                    Sample* outputRight, int count) noexcept;

    Parameters parameters_;
    double sampleRate_;
    OnePole inputGain_;
    OnePole drive_;
    OnePole mix_;
    ChannelState channels_[2];
    MeterEnvelope levelMeter_;
    MeterEnvelope reductionMeter_;
    std::int32_t loFiFade_ = 2000;
    std::int32_t moduleFade_ = 3000;
    bool loFiActive_ = false;
    bool moduleActive_ = true;
    bool moduleRequested_ = false;
    // slayBias(slay), kept here because slay changes only between blocks and pow per frame is costly.
    double detectorBias_;
};

} // namespace kt514
