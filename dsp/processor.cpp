#include "dsp/processor.h"

#include "dsp/channel_pair.h"

#include <algorithm>
#include <type_traits>

namespace kt514 {

namespace {

constexpr double kDecibelFactor = 0.1151292546497;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kBodyShelfHz = 320.0;
constexpr double kSmootherHz = 5.0; // input gain and mix glides
constexpr double kDriveSmootherHz = 20.0;
constexpr double kLowestInputDecibels = -96.0;
constexpr double kLimitThreshold = 0.0316227766; // -30 dB
constexpr double kLowestGainFactor = 0.0316227766;
constexpr std::int32_t kModuleFadeLength = 3000;
constexpr std::int32_t kLoFiFadeLength = 2000;
constexpr int kRunLength = 64;
// Filters are designed at no more than this share of the sample rate (90 % of the Nyquist frequency): below
// it every section is stable and well conditioned. The highest design frequency, the 3.5 kHz presence peak,
// fits from 7778 Hz up, so at audio rates every filter is as designed; lower rates move it down.
constexpr double kHighestDesignShare = 0.45;

double designFrequency(double frequencyHz, double sampleRate) {
    return std::min(frequencyHz, sampleRate * kHighestDesignShare);
}

// A smoother whose next value equals its current one stays there until its target changes: ticking it
// changes nothing. Runs in which no smoother moves (once the glides have ended, every run) skip the ticks;
// the others tick all three.
bool moving(const Processor::OnePole& smoother) {
    Processor::OnePole next = smoother;
    return next.tick() != smoother.value;
}

// MeterEnvelope over a run. Its keep weights (1 - attack, 1 - release) are computed once rather than once a frame:
// the same values, so the same bits, and one subtraction less in its recursion. The value is held in both lanes of
// a pair so that the choice between attack and release is a blend, not a branch that the signal decides.
struct MeterRun {
    lanes::Pair attack, release, keepAttack, keepRelease, value;

    explicit MeterRun(const Processor::MeterEnvelope& meter)
        : attack(lanes::broadcast(meter.attack)), release(lanes::broadcast(meter.release)),
          keepAttack(lanes::broadcast(1.0 - meter.attack)), keepRelease(lanes::broadcast(1.0 - meter.release)),
          value(lanes::broadcast(meter.value)) {}
    void store(Processor::MeterEnvelope& meter) const { meter.value = value[0]; }

    // What the meter hears of a frame, in both lanes: channel 0 in mono, the channels' average in stereo (each
    // lane adds the same two values, so both hold the same sum).
    template <int Channels> static lanes::Pair heard(lanes::Pair source) {
        if (Channels == 1)
            return _mm_unpacklo_pd(source, source);
        return (source + _mm_shuffle_pd(source, source, 1)) * 0.5;
    }
    void tick(lanes::Pair x) noexcept { value = lanes::flushSubnormal(next(lanes::magnitude(x))); }
    // For gain factors, which lie in [kLowestGainFactor, 1]: such an x is its own magnitude, and the new value is
    // at least x times the coefficient, which is 0 or at least 2^-53, so it is never subnormal.
    void tickGainFactor(lanes::Pair x) noexcept { value = next(x); }

private:
    lanes::Pair next(lanes::Pair a) const noexcept {
        const auto rises = a > value;
        return (rises ? keepAttack : keepRelease) * value + a * (rises ? attack : release);
    }
};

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
    gainFactor = 1.0;
}

// What __builtin_cpu_supports reports takes the OS into account: it needs the OS to save the wider registers.
Processor::InstructionSet Processor::widestInstructionSet() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"))
        return InstructionSet::Avx512;
    if (__builtin_cpu_supports("avx"))
        return InstructionSet::Avx;
    return InstructionSet::Baseline;
}

Processor::Processor(double sampleRate)
    : sampleRate_(sampleRate > 0.0 ? sampleRate : 44100.0), instructionSet_(widestInstructionSet()) {
    inputGain_.target = 1.0;
    drive_.target = 22.3872;
    mix_.target = 1.0;
    inputGain_.configure(kSmootherHz, sampleRate_);
    drive_.configure(kDriveSmootherHz, sampleRate_);
    mix_.configure(kSmootherHz, sampleRate_);
    detectorBias_ = slayBias(parameters_.slay);
    configureRateDependentState(true);
}

void Processor::reset(double sampleRate) {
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
    if (!(x >= 0.0))
        return 0.0;
    return x > 1.0 ? 1.0 : x;
}

double Processor::dbToLinear(double x) {
    return std::exp(x * kDecibelFactor);
}

double Processor::gainDecibels(double x) {
    return std::pow(clampNormalized(x), 1.2) * 36.0;
}

double Processor::inputDecibels(double x) {
    if (!(x >= 0.0))
        return kLowestInputDecibels;
    return std::min(1.0, x) * 120.0 + kLowestInputDecibels;
}

double Processor::bodyDecibels(double x) {
    if (!(x >= 0.0))
        return -10.0;
    return std::min(1.0, x) * 10.0 + (-10.0);
}

double Processor::slayBias(double x) {
    return (std::pow(3000.0, 1.0 - clampNormalized(x)) + (-1.0)) / 2999.0;
}

Processor::Biquad Processor::makePeak(double frequencyHz, double q, double gain, double sampleRate) {
    const double w0 = frequencyHz * kTwoPi / sampleRate;
    const double a = std::sqrt(gain);
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (q + q);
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
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (q + q);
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
// runs for every frame or for none.
int Processor::nextRunLength(std::uint64_t remaining) const noexcept {
    std::int32_t length = remaining < kRunLength ? static_cast<std::int32_t>(remaining) : kRunLength;
    if (moduleFade_ > 0) {
        if (!moduleActive_)
            length = std::min(length, moduleFade_);
        if (loFiFade_ > 0 && !loFiActive_)
            length = std::min(length, loFiFade_);
    }
    return length;
}

struct Processor::RunBuffers {
    lanes::Pair dry[kRunLength];
    lanes::Pair gained[kRunLength];
    lanes::Pair coloured[kRunLength]; // after the lo-fi stage, while it runs
    lanes::Pair gainFactor[kRunLength];
};

// The chain runs in two passes over runs of up to kRunLength frames: frame by frame it is one long
// dependency chain, and a frame's work is too large for the processor to overlap enough frames by itself.
// The first pass runs the input gain, the lo-fi stage and the detector; the second the drive, body shelf,
// clipper, module cross-fade, mix and meter. Every state still sees exactly the per-frame sequence of
// operations, so the results are the same as frame by frame.
template <int Channels, typename Sample, Processor::Stages Running, bool Glides>
[[gnu::always_inline]] inline void Processor::detectRun(ChannelPair& working, const Sample* inputLeft,
                                                        const Sample* inputRight, RunBuffers& run, int count) noexcept {
    using lanes::broadcast;
    using lanes::flushSubnormal;
    using lanes::Pair;
    OnePole inputGain = inputGain_;
    Pair g = broadcast(inputGain.value);
    std::int32_t loFiFade = loFiFade_;
    const bool loFiOn = loFiActive_;
    // Fully faded in, the fade stays where it is and its weights with it.
    const bool loFiFades = !(loFiOn && loFiFade >= kLoFiFadeLength);
    Pair filteredShare = broadcast(1.0);
    Pair gainedShare = broadcast(0.0);
    const Pair bias = broadcast(detectorBias_);
    // Each pass works on local copies of the filters it runs, so that they stay in registers: stores through the
    // run's buffers or the output pointers could otherwise alias them. Copying only those is cheaper than copying
    // the whole pair.
    ChannelPair::LoFiPair loFi = working.loFi;
    ChannelPair::BiquadPair detectorShelf = working.detectorShelf;
    ChannelPair::PeakHoldPair detector = working.detector;
    // Two frames an iteration, so that the filter histories move through registers without copies.
#pragma GCC unroll 2
    for (int i = 0; i < count; ++i) {
        // A NaN, infinite or overflowing sample would poison every recursive state after it, so the whole
        // chain, dry path included, hears it as 0 or clamped. In mono the second lane repeats the first: its
        // results are discarded, and a lane of zeros would keep the subnormal tests on their slower path.
        const double left = static_cast<double>(inputLeft[i]);
        run.dry[i] = lanes::usableInput(Pair{left, Channels == 2 ? static_cast<double>(inputRight[i]) : left});
        if (Glides)
            g = broadcast(inputGain.tick());
        const Pair gained = flushSubnormal(run.dry[i] * g);
        run.gained[i] = gained;
        if (Running == Stages::InputOnly)
            continue;
        Pair coloured = gained;
        if (Running == Stages::All) {
            const Pair filtered = loFi.tick(gained);
            if (loFiFades) {
                loFiFade = loFiOn ? std::min(loFiFade, kLoFiFadeLength - 1) + 1 : std::max(loFiFade, 1) - 1;
                const double w = static_cast<double>(loFiFade) / kLoFiFadeLength;
                filteredShare = broadcast(w);
                gainedShare = broadcast(1.0 - w);
            }
            // Fully faded in, filtered * 1 is filtered, itself flushed, and the gained share adds a zero: the sum
            // is never subnormal.
            coloured = loFiFades ? flushSubnormal(filtered * filteredShare + gained * gainedShare)
                                 : filtered + gained * gainedShare;
            run.coloured[i] = coloured;
        }
        detector.tick(detectorShelf.tick(coloured) + bias);
        // 1 while the envelope is at or below the threshold: threshold / e is then at least 1 (infinite for
        // e = 0), so capping at 1 gives what testing e would, for every envelope that is a number.
        run.gainFactor[i] =
            _mm_min_pd(lanes::maximum(broadcast(kLimitThreshold) / detector.envelope, broadcast(kLowestGainFactor)),
                       broadcast(1.0));
    }
    inputGain_ = inputGain;
    loFiFade_ = loFiFade;
    if (Running == Stages::All)
        working.loFi = loFi;
    working.detectorShelf = detectorShelf;
    working.detector = detector;
}

template <int Channels, typename Sample, Processor::Stages Running, int MeterMode, bool Glides>
[[gnu::always_inline]] inline void Processor::shapeRun(ChannelPair& working, const RunBuffers& run, Sample* outputLeft,
                                                       Sample* outputRight, int count) noexcept {
    using lanes::broadcast;
    using lanes::flushSubnormal;
    using lanes::Pair;
    const Pair* coloured = Running == Stages::All ? run.coloured : run.gained;
    OnePole drive = drive_;
    Pair d = broadcast(drive.value);
    OnePole mix = mix_;
    Pair m = broadcast(mix.value);
    Pair dryShare = broadcast(1.0 - mix.value);
    std::int32_t moduleFade = moduleFade_;
    const bool moduleOn = moduleActive_;
    // While the section stands still, the frozen gain factors still feed the reduction meter.
    const Pair frozenGainFactor = {channels_[0].gainFactor, channels_[1].gainFactor};
    MeterEnvelope& meterState = MeterMode == 1 ? reductionMeter_ : levelMeter_;
    MeterRun meter(meterState);
    // A local copy of the filter, and two frames an iteration, as in detectRun.
    ChannelPair::BiquadPair bodyShelf = working.bodyShelf;
#pragma GCC unroll 2
    for (int i = 0; i < count; ++i) {
        Pair blended = run.gained[i];
        if (Running != Stages::InputOnly) {
            if (Glides)
                d = broadcast(drive.tick());
            const Pair y = bodyShelf.tick(flushSubnormal((coloured[i] * run.gainFactor[i]) * d));
            // saturate(y) is never subnormal for a flushed finite y, so it needs no flush of its own. Its
            // denominator (0.25 y) y + 1 is exactly 1 for every |y| below 1e-8, so squaring max(|y|, 1e-100) gives
            // the same bits while sparing the subnormal squares that a decaying y would make: each costs a
            // microcode assist on many processors, for thousands of frames after the input falls silent.
            const Pair squared = lanes::maximum(lanes::magnitude(y), broadcast(1e-100));
            const Pair processed = y / ((0.25 * squared) * squared + 1.0);
            if (moduleOn && moduleFade >= kModuleFadeLength) {
                blended = processed;
            } else {
                moduleFade = moduleOn ? moduleFade + 1 : std::max(moduleFade - 1, 0);
                const double w = static_cast<double>(moduleFade) / kModuleFadeLength;
                blended = flushSubnormal(processed * w + coloured[i] * (1.0 - w));
            }
        }
        if (Glides) {
            const double value = mix.tick();
            m = broadcast(value);
            dryShare = broadcast(1.0 - value);
        }
        const Pair out = flushSubnormal(blended * m + run.dry[i] * dryShare);
        if constexpr (std::is_same_v<Sample, float>) {
            // Both lanes rounded to float by one instruction, as each would be on its own.
            const __m128 stored = _mm_cvtpd_ps(lanes::withinFloatRange(out));
            outputLeft[i] = stored[0];
            if (Channels == 2)
                outputRight[i] = stored[1];
        } else {
            outputLeft[i] = out[0];
            if (Channels == 2)
                outputRight[i] = out[1];
        }
        // Averaged before the magnitude is taken: opposite stereo samples cancel.
        const Pair source = MeterMode == 0                 ? run.gained[i]
                            : MeterMode == 2               ? out
                            : Running == Stages::InputOnly ? frozenGainFactor
                                                           : run.gainFactor[i];
        const Pair x = MeterRun::heard<Channels>(source);
        if (MeterMode == 1)
            meter.tickGainFactor(x);
        else
            meter.tick(x);
    }
    working.bodyShelf = bodyShelf;
    drive_ = drive;
    mix_ = mix;
    moduleFade_ = moduleFade;
    meter.store(meterState);
    if (Running != Stages::InputOnly) {
        channels_[0].gainFactor = run.gainFactor[count - 1][0];
        if (Channels == 2)
            channels_[1].gainFactor = run.gainFactor[count - 1][1];
    }
}

template <int Channels, typename Sample, Processor::Stages Running, int MeterMode>
[[gnu::always_inline]] inline void Processor::processRun(ChannelPair& working, const Sample* inputLeft,
                                                         const Sample* inputRight, Sample* outputLeft,
                                                         Sample* outputRight, int count) noexcept {
    RunBuffers run;
    if (moving(inputGain_) || moving(drive_) || moving(mix_)) {
        detectRun<Channels, Sample, Running, true>(working, inputLeft, inputRight, run, count);
        shapeRun<Channels, Sample, Running, MeterMode, true>(working, run, outputLeft, outputRight, count);
    } else {
        detectRun<Channels, Sample, Running, false>(working, inputLeft, inputRight, run, count);
        shapeRun<Channels, Sample, Running, MeterMode, false>(working, run, outputLeft, outputRight, count);
    }
}

template <int Channels, typename Sample, Processor::Stages Running, int MeterMode>
void Processor::processRunBaseline(ChannelPair& working, const Sample* inputLeft, const Sample* inputRight,
                                   Sample* outputLeft, Sample* outputRight, int count) noexcept {
    processRun<Channels, Sample, Running, MeterMode>(working, inputLeft, inputRight, outputLeft, outputRight, count);
}

// The same operations in the same order as the baseline build, so the same bits: AVX has no fused
// multiply-add, and its three-operand forms only save the register copies that SSE2's two-operand forms need.
template <int Channels, typename Sample, Processor::Stages Running, int MeterMode>
[[gnu::target("avx")]] void Processor::processRunAvx(ChannelPair& working, const Sample* inputLeft,
                                                     const Sample* inputRight, Sample* outputLeft, Sample* outputRight,
                                                     int count) noexcept {
    processRun<Channels, Sample, Running, MeterMode>(working, inputLeft, inputRight, outputLeft, outputRight, count);
}

// The same operations again, with AVX-512's 32 registers, which hold the filters' coefficients and histories
// that the 16 of AVX have to keep in memory.
template <int Channels, typename Sample, Processor::Stages Running, int MeterMode>
[[gnu::target("avx512f,avx512vl")]] void Processor::processRunAvx512(ChannelPair& working, const Sample* inputLeft,
                                                                     const Sample* inputRight, Sample* outputLeft,
                                                                     Sample* outputRight, int count) noexcept {
    processRun<Channels, Sample, Running, MeterMode>(working, inputLeft, inputRight, outputLeft, outputRight, count);
}

template <int Channels, typename Sample, Processor::Stages Running>
void Processor::processRun(ChannelPair& working, const Sample* inputLeft, const Sample* inputRight, Sample* outputLeft,
                           Sample* outputRight, int count) noexcept {
    const auto run = [&](auto meterMode) {
        constexpr int kMode = decltype(meterMode)::value;
        switch (instructionSet_) {
        case InstructionSet::Avx512:
            return processRunAvx512<Channels, Sample, Running, kMode>(working, inputLeft, inputRight, outputLeft,
                                                                      outputRight, count);
        case InstructionSet::Avx:
            return processRunAvx<Channels, Sample, Running, kMode>(working, inputLeft, inputRight, outputLeft,
                                                                   outputRight, count);
        case InstructionSet::Baseline:
            break;
        }
        processRunBaseline<Channels, Sample, Running, kMode>(working, inputLeft, inputRight, outputLeft, outputRight,
                                                             count);
    };
    switch (meterMode()) {
    case 0:
        return run(std::integral_constant<int, 0>{});
    case 1:
        return run(std::integral_constant<int, 1>{});
    default:
        return run(std::integral_constant<int, 2>{});
    }
}

template <int Channels, typename Sample>
void Processor::processBlock(const Sample* inputLeft, const Sample* inputRight, Sample* outputLeft, Sample* outputRight,
                             std::uint64_t count) noexcept {
    // Hosts may process in place: every frame reads its inputs before it writes its outputs.
    if (parameters_.bypass) {
        for (std::uint64_t i = 0; i < count; ++i) {
            outputLeft[i] = inputLeft[i];
            if (Channels == 2)
                outputRight[i] = inputRight[i];
        }
        return;
    }
    ChannelPair working(channels_);
    for (std::uint64_t done = 0; done < count;) {
        const int length = nextRunLength(count - done);
        const Sample* right = Channels == 2 ? inputRight + done : nullptr;
        Sample* outRight = Channels == 2 ? outputRight + done : nullptr;
        if (moduleFade_ <= 0)
            processRun<Channels, Sample, Stages::InputOnly>(working, inputLeft + done, right, outputLeft + done,
                                                            outRight, length);
        else if (loFiFade_ <= 0)
            processRun<Channels, Sample, Stages::Module>(working, inputLeft + done, right, outputLeft + done, outRight,
                                                         length);
        else
            processRun<Channels, Sample, Stages::All>(working, inputLeft + done, right, outputLeft + done, outRight,
                                                      length);
        done += static_cast<std::uint64_t>(length);
    }
    working.store(channels_, Channels);
}

void Processor::processMono(const double* input, double* output, std::uint64_t count) noexcept {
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
    if (meterMode() == 1)
        return -std::log10(1.0 - parameters_.slay + reductionMeter_.value);
    return 1.1111 - 2.0 * std::max(0.0556, levelMeter_.value);
}

Processor::StateSnapshot Processor::state() const {
    StateSnapshot s{};
    s.sampleRate = sampleRate_;
    s.inputGain = inputGain_.value;
    s.drive = drive_.value;
    s.mix = mix_.value;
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
