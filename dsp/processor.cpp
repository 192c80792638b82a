/*
 * Implements the processor's setup, parameter handling and block dispatch. The constructor and
 * reset fix the sample rate, configure the three smoothers and design every filter through
 * configureRateDependentState. setParameter turns each normalized value into a smoother target,
 * new body coefficients, the detector bias or a fade latch. After the pointer checks, processBlock
 * copies input to output under bypass, hands the block to an instruction-set build on x86-64, or
 * runs chainFrame frame by frame elsewhere. nextRunLength cuts a block where fades end, and state
 * and meterNeedle read what processing left behind.
 */
#include "dsp/processor.h"

#include "dsp/portable_math.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <limits>

namespace kt514 {

namespace {

constexpr double kDecibelFactor = 0.1151292546497;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kBodyShelfHz = 320.0;
constexpr double kSmootherHz = 5.0; // input gain and mix glides
constexpr double kDriveSmootherHz = 20.0;
constexpr double kLowestInputDecibels = -96.0;
// Filters are designed at no more than this share of the sample rate (90 % of the Nyquist frequency): below
// it every section is stable and well conditioned. The highest design frequency, the 3.5 kHz presence peak,
// fits from 7778 Hz up, so at audio rates every filter is as designed; lower rates move it down.
constexpr double kHighestDesignShare = 0.45;

// Only the ceiling moves. At 6000 Hz the cap is 2700 Hz, so the 880 Hz high passes keep their
// frequency, while the 3300 Hz low passes and the 3500 Hz peak are both designed at 2700 Hz.
double designFrequency(double frequencyHz, double sampleRate) {
    return std::min(frequencyHz, sampleRate * kHighestDesignShare);
}

} // namespace

void Processor::ChannelState::clear() noexcept {
    loFiHighPassA.clear();
    loFiHighPassB.clear();
    loFiLowPassA.clear();
    loFiLowPassB.clear();
    loFiPeak.clear();
    detectorShelf.clear();
    detector.clear();
    bodyShelf.clear();
    // A gain factor of 1 restarts each channel with no reduction.
    gainFactor = 1.0;
}

// What __builtin_cpu_supports reports takes the OS into account: it needs the OS to save the wider registers.
Processor::InstructionSet Processor::widestInstructionSet() {
#if defined(__x86_64__)
    // Sets up the CPU data that __builtin_cpu_supports reads, so the check below sees it
    // initialised.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx"))
        return InstructionSet::Avx;
#endif
    return InstructionSet::Baseline;
}

#if defined(__x86_64__)
namespace {
// Flush-to-zero on with the underflow exception masked: every arithmetic result that would be subnormal is 0.
bool cpuFlushesSubnormals() {
    constexpr unsigned kFlushToZero = 0x8000, kUnderflowMasked = 0x0800;
    // MXCSR bit 15 is flush-to-zero and bit 11 masks underflow. Both must be set, because
    // flush-to-zero acts only while underflow is masked.
    return (_mm_getcsr() & (kFlushToZero | kUnderflowMasked)) == (kFlushToZero | kUnderflowMasked);
}
} // namespace
#endif

Processor::Processor(double sampleRate)
    : sampleRate_(sampleRate > 0.0 ? sampleRate : 44100.0), instructionSet_(widestInstructionSet()) {
    inputGain_.target = 1.0;
    drive_.target = 22.3872;
    mix_.target = 1.0;
    inputGain_.configure(kSmootherHz, sampleRate_);
    drive_.configure(kDriveSmootherHz, sampleRate_);
    mix_.configure(kSmootherHz, sampleRate_);
    // setParameter has not run yet, so the bias comes from the default slay in parameters_.
    detectorBias_ = slayBias(parameters_.slay);
    // Passing true also clears each channel's history and both meters, so a new processor starts
    // from silence.
    configureRateDependentState(true);
}

void Processor::reset(double sampleRate) {
    // The new rate must be stored before the smoothers and filters below are designed from
    // sampleRate_.
    if (sampleRate > 0.0)
        sampleRate_ = sampleRate;
    // The drive smoother keeps its construction-rate coefficient and its value.
    inputGain_.configure(kSmootherHz, sampleRate_);
    inputGain_.clear();
    mix_.configure(kSmootherHz, sampleRate_);
    mix_.clear();
    configureRateDependentState(true);
}

void Processor::configureRateDependentState(bool clearState) {
    const double fs = sampleRate_;
    const double bodyGain = dbToLinear(bodyDecibels(parameters_.body));
    for (ChannelState& channel : channels_) {
        channel.loFiHighPassA.configure(designFrequency(880.0, fs), fs);
        channel.loFiHighPassB.configure(designFrequency(880.0, fs), fs);
        channel.loFiLowPassA.configure(designFrequency(3300.0, fs), fs);
        channel.loFiLowPassB.configure(designFrequency(3300.0, fs), fs);
        channel.loFiPeak = makePeak(designFrequency(3500.0, fs), 0.6, 1.7783, fs);
        channel.detectorShelf = makeLowShelf(designFrequency(120.0, fs), 0.5, 0.501187, fs);
        channel.detector.configure(fs);
        // The shelf takes its gain from the current Body value, so it keeps the user's setting
        // across a reset.
        channel.bodyShelf = makeLowShelf(designFrequency(kBodyShelfHz, fs), 0.5, bodyGain, fs);
        if (clearState)
            channel.clear();
    }
    levelMeter_.configure(10.0, 200.0, fs);
    reductionMeter_.configure(200.0, 50.0, fs);
    if (clearState) {
        levelMeter_.clear();
        reductionMeter_.clear();
    }
}

// Only b0 to a2 are written. The section's x and y history is left as it was, so the shelf carries
// on from its last samples with the new response.
void Processor::updateBodyCoefficients() {
    // Coefficients only: turning Body must not reset the filter.
    const Biquad shelf = makeLowShelf(designFrequency(kBodyShelfHz, sampleRate_), 0.5,
                                      dbToLinear(bodyDecibels(parameters_.body)), sampleRate_);
    for (ChannelState& channel : channels_) {
        channel.bodyShelf.b0 = shelf.b0;
        channel.bodyShelf.b1 = shelf.b1;
        channel.bodyShelf.b2 = shelf.b2;
        channel.bodyShelf.a1 = shelf.a1;
        channel.bodyShelf.a2 = shelf.a2;
    }
}

// Each value goes through setParameter, so it is clamped and its side effects happen in this
// order. Bypass is a bool and is taken as given.
void Processor::setParameters(const Parameters& p) {
    setParameter(Parameter::Gain, p.gain);
    setParameter(Parameter::Body, p.body);
    setParameter(Parameter::Slay, p.slay);
    setParameter(Parameter::LoFi, p.loFi);
    setParameter(Parameter::ModuleOn, p.moduleOn);
    setParameter(Parameter::Mix, p.mix);
    setParameter(Parameter::InputGain, p.inputGain);
    setParameter(Parameter::MeterMode, p.meterMode);
    parameters_.bypass = p.bypass;
}

void Processor::setParameter(Parameter which, double value) {
    const double v = clampNormalized(value);
    const bool on = v >= 0.5;
    switch (which) {
    case Parameter::Gain:
        parameters_.gain = v;
        drive_.target = dbToLinear(gainDecibels(v));
        break;
    case Parameter::Body:
        parameters_.body = v;
        updateBodyCoefficients();
        break;
    case Parameter::Slay:
        parameters_.slay = v;
        detectorBias_ = slayBias(v);
        break;
    case Parameter::LoFi:
        parameters_.loFi = v;
        // Only an off-to-on change sets the fade to 1, wherever a fade-out had reached. chainFrame
        // then counts it up while the stage is active and down while it is not.
        if (on && !loFiActive_)
            loFiFade_ = 1;
        loFiActive_ = on;
        break;
    case Parameter::ModuleOn:
        parameters_.moduleOn = v;
        // The latch starts cleared, so the first on-request restarts the fade even though the module is on.
        if (on && !moduleRequested_)
            moduleFade_ = 1;
        moduleRequested_ = on;
        // Off makes chainFrame count moduleFade_ down to 0, where the module section stops
        // running.
        moduleActive_ = on;
        break;
    case Parameter::Mix:
        parameters_.mix = v;
        mix_.target = v;
        break;
    case Parameter::InputGain:
        parameters_.inputGain = v;
        inputGain_.target = dbToLinear(inputDecibels(v));
        break;
    case Parameter::MeterMode:
        parameters_.meterMode = v;
        break;
    case Parameter::Bypass:
        parameters_.bypass = on;
        break;
    }
}

double Processor::clampNormalized(double x) {
    // NaN fails this comparison, so it lands on 0.
    if (!(x >= 0.0))
        return 0.0;
    return x > 1.0 ? 1.0 : x;
}

double Processor::dbToLinear(double x) {
    return portable::exp(x * kDecibelFactor);
}

double Processor::gainDecibels(double x) {
    // Example: x = 0.5 gives 0.5^1.2 ≈ 0.435, so about 15.7 dB.
    return portable::pow(clampNormalized(x), 1.2) * 36.0;
}

double Processor::inputDecibels(double x) {
    if (!(x >= 0.0))
        return kLowestInputDecibels;
    // Example: x = 0.5 gives 60 - 96 = -36 dB.
    return std::min(1.0, x) * 120.0 + kLowestInputDecibels;
}

double Processor::bodyDecibels(double x) {
    if (!(x >= 0.0))
        return -10.0;
    // Example: x = 0.5 gives -5 dB.
    return std::min(1.0, x) * 10.0 + (-10.0);
}

double Processor::slayBias(double x) {
    // Example: x = 0.5 gives (54.77 - 1) / 2999 ≈ 0.0179.
    return (portable::pow(3000.0, 1.0 - clampNormalized(x)) + (-1.0)) / 2999.0;
}

Processor::Biquad Processor::makePeak(double frequencyHz, double q, double gain, double sampleRate) {
    const double w0 = frequencyHz * kTwoPi / sampleRate;
    // The cookbook's A is the square root of the amplitude gain. With gain 1 the numerator and
    // denominator coefficients match, so the section passes its input unchanged.
    const double a = std::sqrt(gain);
    const double c = portable::cos(w0);
    const double alpha = portable::sin(w0) / (q + q);
    const double a0 = 1.0 + alpha / a;
    Biquad section;
    section.b0 = (1.0 + alpha * a) / a0;
    section.b1 = -2.0 * c / a0;
    section.b2 = (1.0 - alpha * a) / a0;
    section.a1 = -2.0 * c / a0;
    section.a2 = (1.0 - alpha / a) / a0;
    return section;
}

Processor::Biquad Processor::makeLowShelf(double frequencyHz, double q, double gain, double sampleRate) {
    const double w0 = frequencyHz * kTwoPi / sampleRate;
    const double a = std::sqrt(gain);
    const double c = portable::cos(w0);
    const double alpha = portable::sin(w0) / (q + q);
    // With gain 1, a = 1 and k = 2 alpha. Then b0 = 1, b1 = a1 and b2 = a2, which is a flat
    // response.
    const double k = 2.0 * std::sqrt(a) * alpha;
    const double a0 = (a + 1.0) + (a - 1.0) * c + k;
    Biquad section;
    section.b0 = a * ((a + 1.0) - (a - 1.0) * c + k) / a0;
    section.b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * c) / a0;
    section.b2 = a * ((a + 1.0) - (a - 1.0) * c - k) / a0;
    section.a1 = -2.0 * ((a - 1.0) + (a + 1.0) * c) / a0;
    section.a2 = ((a + 1.0) + (a - 1.0) * c - k) / a0;
    return section;
}

// Runs are cut where the module section or the lo-fi stage stops, so that within a run each of them either
// runs for every frame or for none, and where the module's fade-in ends, so that it fades in every frame of a run or
// in none.
int Processor::nextRunLength(std::uint64_t remaining, int longest) const noexcept {
    // remaining is compared while it is still 64-bit, so a huge count cannot wrap before it is
    // capped at longest.
    std::int32_t length =
        remaining < static_cast<std::uint64_t>(longest) ? static_cast<std::int32_t>(remaining) : longest;
    if (moduleFade_ > 0) {
        if (!moduleActive_)
            length = std::min(length, moduleFade_);
        else if (moduleFade_ < kModuleFadeLength)
            length = std::min(length, kModuleFadeLength - moduleFade_);
        if (loFiFade_ > 0 && !loFiActive_)
            length = std::min(length, loFiFade_);
    }
    return length;
}

template <int Channels, typename Sample>
void Processor::processBlock(const Sample* inputLeft, const Sample* inputRight, Sample* outputLeft, Sample* outputRight,
                             std::uint64_t count) noexcept {
    // Hosts may process in place: every frame reads its inputs before it writes its outputs.
    if (parameters_.bypass) {
        // Bypass touches no smoother, filter, fade or meter, so their state resumes where it
        // stopped.
        for (std::uint64_t i = 0; i < count; ++i) {
            outputLeft[i] = inputLeft[i];
            if (Channels == 2)
                outputRight[i] = inputRight[i];
        }
        return;
    }
#if defined(__x86_64__)
    // Both values are read once per block and select one compiled variant for all of its frames.
    const int mode = meterMode();
    const bool cpuFlushes = cpuFlushesSubnormals();
    // Only mono takes the AVX build; stereo always goes to the baseline build.
    if (Channels == 1 && instructionSet_ == InstructionSet::Avx)
        return Build<InstructionSet::Avx>::run(*this, Channels, mode, cpuFlushes, inputLeft, inputRight, outputLeft,
                                               outputRight, count);
    Build<InstructionSet::Baseline>::run(*this, Channels, mode, cpuFlushes, inputLeft, inputRight, outputLeft,
                                         outputRight, count);
#else
    // On other targets the chain is the build. 32-bit outputs are bounded to the largest finite float, as the x86-64
    // builds bound them (in the same order of comparisons, NaN included), so that none overflows to infinity.
    constexpr double kLargestFloat = std::numeric_limits<float>::max();
    const auto toSample = [](double x) {
        if (sizeof(Sample) == sizeof(double))
            return static_cast<Sample>(x);
        // A NaN fails x > -kLargestFloat and leaves as -kLargestFloat.
        const double atLeast = x > -kLargestFloat ? x : -kLargestFloat;
        return static_cast<Sample>(atLeast < kLargestFloat ? atLeast : kLargestFloat);
    };
    for (std::uint64_t i = 0; i < count; ++i) {
        // In mono inputRight is null and is never read; chainFrame gets 0.0 for a channel it
        // ignores.
        const Frame out = chainFrame(inputLeft[i], Channels == 2 ? inputRight[i] : 0.0, Channels);
        outputLeft[i] = toSample(out[0]);
        if (Channels == 2)
            outputRight[i] = toSample(out[1]);
    }
#endif
}

void Processor::processMono(const double* input, double* output, std::uint64_t count) noexcept {
    // If any pointer is null the call returns at once, and the outputs are left untouched.
    if (input != nullptr && output != nullptr)
        processBlock<1>(input, static_cast<const double*>(nullptr), output, static_cast<double*>(nullptr), count);
}

void Processor::processStereo(const double* inputLeft, const double* inputRight, double* outputLeft,
                              double* outputRight, std::uint64_t count) noexcept {
    if (inputLeft != nullptr && inputRight != nullptr && outputLeft != nullptr && outputRight != nullptr)
        processBlock<2>(inputLeft, inputRight, outputLeft, outputRight, count);
}

void Processor::processMono(const float* input, float* output, std::uint64_t count) noexcept {
    if (input != nullptr && output != nullptr)
        processBlock<1>(input, static_cast<const float*>(nullptr), output, static_cast<float*>(nullptr), count);
}

void Processor::processStereo(const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight,
                              std::uint64_t count) noexcept {
    if (inputLeft != nullptr && inputRight != nullptr && outputLeft != nullptr && outputRight != nullptr)
        processBlock<2>(inputLeft, inputRight, outputLeft, outputRight, count);
}

int Processor::meterMode() const {
    return static_cast<int>(meterSource(parameters_.meterMode));
}

double Processor::meterNeedle() const {
    // Example: slay 1 and a reduction follower of 0.1 give a depth of 0.1 and a needle of 1.
    if (meterMode() == 1)
        return -portable::log10(reductionDepth());
    // The floor caps the needle. A level of 0.5 gives 0.1111, and any level at or below 0.0556
    // gives 0.9999.
    return 1.1111 - 2.0 * std::max(0.0556, levelMeter_.value);
}

Processor::StateSnapshot Processor::state() const {
    StateSnapshot s{};
    s.sampleRate = sampleRate_;
    s.inputGain = inputGain_.value;
    s.drive = drive_.value;
    s.mix = mix_.value;
    // In mono, channel 1 is not processed, so its gain keeps its last stereo value or the 1 that a
    // clear gave it.
    s.channelGain[0] = channels_[0].gainFactor;
    s.channelGain[1] = channels_[1].gainFactor;
    s.levelMeter = levelMeter_.value;
    s.reductionMeter = reductionMeter_.value;
    s.loFiFade = loFiFade_;
    s.moduleFade = moduleFade_;
    s.loFiActive = loFiActive_;
    s.moduleActive = moduleActive_;
    return s;
}

} // namespace kt514
