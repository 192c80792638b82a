#pragma once

#include "dsp/parameters.h"
#include "dsp/primitives.h"

#include <array>
#include <cstdint>

namespace kt514 {

// Drive-and-limiter signal processor for one or two independent channels. All processing is in double
// precision; every recursive state passes through flushSubnormal or provably never becomes subnormal, so
// nothing depends on the CPU's flush-to-zero mode. Setters, reset and the meter accessors must run between processing
// calls, on the processing thread. Nothing allocates after construction.
class Processor {
public:
    // The building blocks (dsp/primitives.h), by the names the processor has always given them.
    using OnePole = kt514::OnePole;
    using LowPass = kt514::LowPass;
    using Biquad = kt514::Biquad;
    using PeakHoldEnvelope = kt514::PeakHoldEnvelope;
    using MeterEnvelope = kt514::MeterEnvelope;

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

    static double flushSubnormal(double x) noexcept { return kt514::flushSubnormal(x); }
    static double saturate(double x) noexcept { return kt514::saturate(x); }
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
    // Mode 1: -log10(reductionDepth()), +infinity when that is 0.
    // Modes 0 and 2: 1.1111 - 2 max(0.0556, level follower).
    double meterNeedle() const;
    // 1 - slay + reduction follower: mode 1's needle before its logarithm.
    double reductionDepth() const { return 1.0 - parameters_.slay + reductionMeter_.value; }
    StateSnapshot state() const;

private:
    static constexpr double kLimitThreshold = 0.0316227766; // -30 dB: the detector reduces gain above it
    static constexpr double kLowestGainFactor = 0.0316227766;
    static constexpr std::int32_t kModuleFadeLength = 3000; // frames
    static constexpr std::int32_t kLoFiFadeLength = 2000;

    using Frame = std::array<double, 2>;
    // One frame through the chain, stage by stage (dsp/processor_chain.cpp): what the processor computes. The
    // second channel's sample is ignored in mono.
    Frame chainFrame(double left, double right, int channels) noexcept;
    // The chain's lo-fi band for one channel's sample.
    static double loFiBand(ChannelState& c, double x) noexcept;

    struct ChannelPair; // both channels' filter and detector state side by side (dsp/channel_pair.h)

    friend struct ProcessorTestAccess; // tests of coefficients and history (tests/dsp)

    // What runs in a stretch of frames: the input gain and mix only (module fully off), the module section
    // too, or also its lo-fi stage.
    enum class Stages { InputOnly, Module, All };

    void configureRateDependentState(bool clearState);
    void updateBodyCoefficients();
    template <int Channels, typename Sample>
    void processBlock(const Sample* inputLeft, const Sample* inputRight, Sample* outputLeft, Sample* outputRight,
                      std::uint64_t count) noexcept;
    int nextRunLength(std::uint64_t remaining, int longest) const noexcept;
    // The instruction sets that runs are built for, narrowest first. Mono runs take AVX where the CPU and the OS
    // support it, chosen at construction; stereo runs the baseline build everywhere, which AVX did not beat
    // (bench/README.md).
    enum class InstructionSet { Baseline, Avx };
    static InstructionSet widestInstructionSet();
#if defined(__x86_64__)
    struct Run; // the passes of the runs through the chain (processor_run.h)
    // The frames of a block through the chain; Flush is lanes::Flushes, whether the chain flushes its subnormal results
    // itself or the CPU does; Block is lanes::Pair or Two.
    template <int Channels, typename Sample, int MeterMode, typename Flush, typename Block>
    void processFrames(const Sample* inputLeft, const Sample* inputRight, Sample* outputLeft, Sample* outputRight,
                       std::uint64_t count) noexcept;
    // processFrames for each meter mode and flush, and in the baseline build for each channel count, built for one
    // instruction set in a file of its own (processor_run.h); meterMode as meterMode().
    template <InstructionSet Set> struct Build {
        static void run(Processor& p, int channels, int meterMode, bool cpuFlushes, const double* inputLeft,
                        const double* inputRight, double* outputLeft, double* outputRight,
                        std::uint64_t count) noexcept;
        static void run(Processor& p, int channels, int meterMode, bool cpuFlushes, const float* inputLeft,
                        const float* inputRight, float* outputLeft, float* outputRight, std::uint64_t count) noexcept;

    private:
        template <typename Sample>
        static void frames(Processor& p, int channels, int meterMode, bool cpuFlushes, const Sample* inputLeft,
                           const Sample* inputRight, Sample* outputLeft, Sample* outputRight,
                           std::uint64_t count) noexcept;
    };
#endif

    Parameters parameters_;
    double sampleRate_;
    OnePole inputGain_;
    OnePole drive_;
    OnePole mix_;
    ChannelState channels_[2];
    MeterEnvelope levelMeter_;
    MeterEnvelope reductionMeter_;
    std::int32_t loFiFade_ = kLoFiFadeLength;
    std::int32_t moduleFade_ = kModuleFadeLength;
    bool loFiActive_ = false;
    bool moduleActive_ = true;
    bool moduleRequested_ = false;
    // slayBias(slay), kept here because slay changes only between blocks and pow per frame is costly.
    double detectorBias_;
    InstructionSet instructionSet_;
};

} // namespace kt514
