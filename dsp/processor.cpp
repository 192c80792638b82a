#include "dsp/processor.h"

#include "dsp/portable_math.h"
#if defined(__x86_64__)
#include "dsp/channel_pair.h"
#endif

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <type_traits>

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

double designFrequency(double frequencyHz, double sampleRate) {
    return std::min(frequencyHz, sampleRate * kHighestDesignShare);
}

#if defined(__x86_64__)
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

    // Takes what the meter hears as a magnitude.
    template <typename Flush> void tick(lanes::Pair magnitude) noexcept {
        value = Flush::ofNonNegative(next(magnitude));
    }
    // For gain factors, which lie in [kLowestGainFactor, 1]: such an x is its own magnitude, and the new value is
    // at least x times the coefficient, which is 0 or at least 2^-53, so it is never subnormal.
    void tickGainFactor(lanes::Pair x) noexcept { value = next(x); }

private:
    lanes::Pair next(lanes::Pair a) const noexcept {
        // Both candidates by the scalar tick's operations: choosing last keeps the recursion short.
        const lanes::Pair risen = keepAttack * value + a * attack;
        const lanes::Pair released = keepRelease * value + a * release;
        return a > value ? risen : released;
    }
};
#endif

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
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
        return InstructionSet::Avx512;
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
    return portable::exp(x * kDecibelFactor);
}

double Processor::gainDecibels(double x) {
    return portable::pow(clampNormalized(x), 1.2) * 36.0;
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
    return (portable::pow(3000.0, 1.0 - clampNormalized(x)) + (-1.0)) / 2999.0;
}

Processor::Biquad Processor::makePeak(double frequencyHz, double q, double gain, double sampleRate) {
    const double w0 = frequencyHz * kTwoPi / sampleRate;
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

#if defined(__x86_64__)
// The optimised x86-64 build of the chain in dsp/processor_chain.cpp: pipelined runs of frames, for SSE2, AVX, AVX-512.
// It must give exactly the chain's bits for every input, setting and block split; the processor tests compare them.

namespace {
// Runs for a block of `count` frames, of at most `longest`: longer runs spread their fixed costs over more frames, but
// the pipeline needs two runs to overlap, so a block is cut into at least two runs of equal length, in whole blocks of
// four frames. Blocks of up to 64 frames are one run: halves would cost more than they overlap.
int runLength(std::uint64_t count, int longest) {
    if (count <= 64)
        return 64;
    const std::uint64_t runs = std::max<std::uint64_t>(2, (count + longest - 1) / longest);
    return static_cast<int>(((count + runs - 1) / runs + 3) / 4 * 4);
}
} // namespace

// The chain runs over a block in runs of up to Passes::kLongestRun frames. Frame by frame it is one long dependency
// chain, too long for the processor to overlap enough frames by itself, so each run goes through it in passes over
// per-frame buffers. The steps that feed back on themselves (the filters' outputs, the envelopes, the meter) run frame
// by frame; every step between them works on blocks of frames. Runs are pipelined: the loop that runs the detector over
// one run also runs the body shelf and the meter over the run before, so that these four recursions overlap. Every
// state still sees exactly the per-frame sequence of operations, so the results are the same as frame by frame.
struct Processor::Run {
    // In AVX code the detector's envelope of one run and the meter of the run before tick as one recursion, side by
    // side (lanes::PairsInTwo or lanes::FirstLanesInPair), as the two shelves do: the meter's tick is the envelope's
    // without a hold and without a silence floor, which its lanes get from a hold and a floor of 0. What the meter
    // hears is a magnitude already.
    template <typename SideBySide> struct EnvelopeAndMeter : ChannelPair::PeakHoldLanes<typename SideBySide::Lanes> {
        EnvelopeAndMeter(const ChannelPair::PeakHoldPair& e, const MeterRun& m)
            : ChannelPair::PeakHoldLanes<typename SideBySide::Lanes>{SideBySide::join(e.keepAttack, m.keepAttack),
                                                                     SideBySide::join(e.keepRelease, m.keepRelease),
                                                                     SideBySide::join(e.attack, m.attack),
                                                                     SideBySide::join(e.release, m.release),
                                                                     SideBySide::join(e.silenceFloor, lanes::Pair{}),
                                                                     SideBySide::join(e.holdSamples, lanes::Pair{}),
                                                                     SideBySide::join(e.holdCounter, lanes::Pair{}),
                                                                     SideBySide::join(e.envelope, m.value)} {}
        void store(ChannelPair::PeakHoldPair& e, MeterRun& m) const {
            e.holdCounter = SideBySide::first(this->holdCounter);
            e.envelope = SideBySide::first(this->envelope);
            m.value = SideBySide::second(this->envelope);
        }
    };

    template <int Channels, typename Sample, int MeterMode, typename Flush, typename Block> class Passes {
        using Pair = lanes::Pair;
        // The build: pairs in a block, 1 (baseline), 2 (AVX) or 4 (AVX-512).
        static constexpr int kWidth = lanes::kPairsIn<Block>;
        // Frames in a block: a block holds a stereo frame in each pair and, in mono, a frame in each element, so
        // that the steps between the recursions do the work of one channel, not two.
        static constexpr int kStep = kWidth * 2 / Channels;

    public:
        // Measured: runs of 128 frames are faster with AVX-512, whose registers hold more of each loop; with fewer
        // registers runs of 64 are, and their buffers take half the stack.
        static constexpr int kLongestRun = kWidth == 4 ? 128 : 64;

    private:
        // Per-frame values, a pair a frame in stereo and one value in mono. Frames of history come first, whose last
        // two are a filter's inputs before the run where they feed its feed-forward sums, and padding last, so that a
        // block can start at any frame of the run. Each block of the run lies in one cache line. The recursions take
        // a frame as a pair; in mono its value is in both lanes, whose second is discarded (a lane of zeros would
        // keep the subnormal tests on their slower path).
        struct Frames {
            static constexpr int kHistory = 8 / Channels;
            alignas(64) double values[Channels * (kHistory + kLongestRun + kStep - 1)];

            [[gnu::always_inline]] Pair pair(int frame) const {
                if constexpr (Channels == 1)
                    return lanes::broadcast(values[kHistory + frame]);
                else
                    return block<Pair>(frame);
            }
            [[gnu::always_inline]] void setPair(int frame, Pair p) {
                if constexpr (Channels == 1)
                    values[kHistory + frame] = p[0];
                else
                    setBlock(frame, p);
            }
            template <typename B> [[gnu::always_inline]] B block(int frame) const {
                B b;
                std::memcpy(&b, values + Channels * (kHistory + frame), sizeof b);
                return b;
            }
            template <typename B> [[gnu::always_inline]] void setBlock(int frame, B b) {
                std::memcpy(values + Channels * (kHistory + frame), &b, sizeof b);
            }
        };

        // An envelope's tick; for a pair in AVX-512 code, with its choices in mask registers.
        template <typename Envelopes, typename Lanes> [[gnu::always_inline]] static void tick(Envelopes& e, Lanes x) {
            if constexpr (kWidth == 4 && std::is_same_v<Lanes, Pair>)
                e.template tickInMaskRegisters<Flush>(x);
            else
                e.template tick<Flush>(x);
        }

    public:
        struct Buffers {
            Frames dry, gained, coloured, sums, gainFactor, driven, shaped, heard;
            Frames inputGain, drive, mix;
        };

        // No run.
        Passes() = default;
        // A run of `count` frames through the given buffers. The buffers live apart from the object, which holds
        // only what the loops read: stores to the buffers then cannot alias it, and the compiler keeps it in
        // registers.
        [[gnu::always_inline]] Passes(Processor& processor, ChannelPair& working, Buffers& buffers, Stages running,
                                      int count)
            : p_(&processor), working_(&working), b_(&buffers), running_(running), count_(count),
              glidesInputGain_(moving(processor.inputGain_)),
              glidesDrive_(running != Stages::InputOnly && moving(processor.drive_)),
              glidesMix_(moving(processor.mix_)) {}

        [[gnu::always_inline]] bool empty() const { return count_ == 0; }

        // Everything up to the detector: the input gain's glide, the inputs, the lo-fi stage, the detector shelf's
        // feed-forward sums, and the module's fade.
        [[gnu::always_inline]] void prepare(const Sample* left, const Sample* right) {
            // With the module section, the drive and the mix glide in the detector's loop.
            const bool mixGlidesHere = glidesMix_ && running_ == Stages::InputOnly;
            if (glidesInputGain_ || mixGlidesHere)
                glide(mixGlidesHere);
            readInputs(left, right);
            if (running_ == Stages::InputOnly)
                return;
            if (running_ == Stages::All)
                runLoFi();
            sumFeedForward(working_->detectorShelf, coloured());
            // Runs end where the module's fade does, so it either fades in every frame of a run or in none.
            moduleFades_ = !(p_->moduleActive_ && p_->moduleFade_ >= kModuleFadeLength);
            if (moduleFades_) {
                // Nor does a fade-out pass 0 within a run: the fade moves by one every frame.
                fadeFrom_ = p_->moduleFade_;
                fadeStep_ = p_->moduleActive_ ? 1 : -1;
                p_->moduleFade_ += fadeStep_ * count_;
            }
        }

        // The detector and the drive's and mix's glides over this run, and, when there is one, the body shelf, the
        // meter and the outputs of the run before.
        [[gnu::always_inline]] void detect(Passes& before, Sample* beforeLeft, Sample* beforeRight) {
            ChannelPair::BiquadPair shelf = working_->detectorShelf;
            ChannelPair::PeakHoldPair detector = working_->detector;
            const Pair bias = lanes::broadcast(p_->detectorBias_);
            const int both = before.empty() ? 0 : std::min(count_, before.count_);
            // The drive's and the mix's glides tick here, in the time the recursions leave: nothing uses them before
            // this loop ends.
            const bool glides = glidesDrive_ || glidesMix_;
            OnePole drive = p_->drive_, mix = p_->mix_;
            const auto glide = [&](int from, int to) __attribute__((always_inline)) {
                if (__builtin_expect(glides, 0)) {
                    for (int f = from; f < to; ++f) {
                        if (glidesDrive_)
                            b_->drive.setPair(f, lanes::broadcast(drive.tick()));
                        if (glidesMix_)
                            b_->mix.setPair(f, lanes::broadcast(mix.tick()));
                    }
                }
            };
            if (!before.empty()) {
                ChannelPair::BiquadPair body = working_->bodyShelf;
                MeterRun meter(meterState());
                const auto shapeRest = [&]() __attribute__((always_inline)) {
                    for (int f = both; f < before.count_; ++f)
                        before.shapeFrame(f, body, meter);
                    before.endShaping(body, meter);
                };
                if constexpr (kWidth == 1) {
                    // Two frames an iteration, so that the filters' histories move through registers without copies.
#pragma GCC unroll 2
                    for (int f = 0; f < both; ++f) {
                        tick(detector, shelf.feedBack<Flush>(sums_().pair(f)) + bias);
                        gainFactor_().setPair(f, detector.envelope);
                        before.shapeFrame(f, body, meter);
                        glide(f, f + 1);
                    }
                    shapeRest();
                    before.finish(beforeLeft, beforeRight);
                } else {
                    // In AVX code the two shelves tick together, and so do the envelope and the meter: in stereo as
                    // two pairs, in mono in the two lanes of one pair.
                    using SideBySide = std::conditional_t<Channels == 1, lanes::FirstLanesInPair, lanes::PairsInTwo>;
                    ChannelPair::FeedBacks<SideBySide> shelves(shelf, body);
                    EnvelopeAndMeter<SideBySide> envelopes(detector, meter);
                    const auto frame = [&](int f) __attribute__((always_inline)) {
                        const auto y =
                            shelves.template feedBack<Flush>(SideBySide::join(sums_().pair(f), before.sums_().pair(f)));
                        before.shaped_().setPair(f, SideBySide::second(y));
                        if constexpr (MeterMode == 2) {
                            tick(detector, SideBySide::first(y) + bias);
                            gainFactor_().setPair(f, detector.envelope);
                        } else {
                            tick(envelopes, SideBySide::join(SideBySide::first(y) + bias, before.heard_().pair(f)));
                            gainFactor_().setPair(f, SideBySide::first(envelopes.envelope));
                        }
                    };
                    const auto store = [&]() __attribute__((always_inline)) {
                        shelves.store(shelf, body);
                        if (MeterMode != 2)
                            envelopes.store(detector, meter);
                    };
                    if constexpr (kWidth == 2) {
#pragma GCC unroll 2
                        for (int f = 0; f < both; ++f) {
                            frame(f);
                            glide(f, f + 1);
                        }
                        store();
                        shapeRest();
                        before.finish(beforeLeft, beforeRight);
                    } else {
                        // AVX-512's 32 registers hold the outputs' work as well: each block of the run before is
                        // written in the iteration after its last frame is shaped, filling the time the recursions
                        // leave. (With the 16 of AVX it costs more than it saves.)
                        Writer<MeterMode == 2> writer(before, beforeLeft, beforeRight);
                        int written = 0;
                        // In two copies, with and without the glides: a test in the loop alone cost 2 % with 32-bit
                        // samples, whose outputs' work fills the loop most.
                        const auto loop = [&](auto gliding) __attribute__((always_inline)) {
                            for (int start = 0; start < both; start += kStep) {
                                if (start + kStep <= both) {
                                    for (int k = 0; k < kStep; ++k)
                                        frame(start + k);
                                    if (gliding)
                                        glide(start, start + kStep);
                                } else {
                                    for (int f = start; f < both; ++f)
                                        frame(f);
                                    if (gliding)
                                        glide(start, both);
                                }
                                if (start > 0)
                                    writer.block(start - kStep);
                                written = start;
                            }
                        };
                        if (glides)
                            loop(std::true_type{});
                        else
                            loop(std::false_type{});
                        store();
                        shapeRest();
                        for (int f = written; f < before.count_; f += kStep)
                            writer.block(f);
                        writer.end();
                    }
                }
            }
#pragma GCC unroll 2
            for (int f = both; f < count_; ++f) {
                tick(detector, shelf.feedBack<Flush>(sums_().pair(f)) + bias);
                gainFactor_().setPair(f, detector.envelope);
                glide(f, f + 1);
            }
            working_->detectorShelf = shelf;
            working_->detector = detector;
            clearPadding(gainFactor_());
            if (glides) {
                clearPadding(b_->drive);
                clearPadding(b_->mix);
                p_->drive_ = drive;
                p_->mix_ = mix;
            }
        }

        // Gain factors from the envelopes, the drive, and the body shelf's feed-forward sums, by blocks.
        [[gnu::always_inline]] void reduceAndDrive() {
            const Block drive = lanes::spread<Block>(driveAtRest_);
            const Frames& input = coloured();
            for (int f = 0; f < count_; f += kStep) {
                // 1 while the envelope is at or below the threshold: threshold / e is then at least 1 (infinite for
                // e = 0), so capping at 1 gives what testing e would, for every envelope that is a number.
                const Block gainFactor = lanes::minimum(
                    lanes::maximum(lanes::spread<Block>(kLimitThreshold) / gainFactor_().template block<Block>(f),
                                   lanes::spread<Block>(kLowestGainFactor)),
                    lanes::spread<Block>(1.0));
                gainFactor_().setBlock(f, gainFactor);
                if (MeterMode == 1)
                    heard_().setBlock(f, heard(gainFactor));
                driven_().setBlock(f, Flush::subnormal((input.template block<Block>(f) * gainFactor) *
                                                       smoothed(b_->drive, glidesDrive_, drive, f)));
            }
            p_->channels_[0].gainFactor = gainFactor_().pair(count_ - 1)[0];
            if (Channels == 2)
                p_->channels_[1].gainFactor = gainFactor_().pair(count_ - 1)[1];
            // The detector's sums are spent: the body shelf's take their place.
            sumFeedForward(working_->bodyShelf, driven_());
        }

        // The body shelf and the meter alone, for the last run before the pipeline empties.
        [[gnu::always_inline]] void shape() {
            ChannelPair::BiquadPair body = working_->bodyShelf;
            MeterRun meter(meterState());
#pragma GCC unroll 2
            for (int f = 0; f < count_; ++f)
                shapeFrame(f, body, meter);
            endShaping(body, meter);
        }

        // The outputs of the run alone, for a run without the module section or the last run before the pipeline
        // empties.
        [[gnu::always_inline]] void finish(Sample* left, Sample* right) {
            const auto write = [&](auto metering) __attribute__((always_inline)) {
                Writer<decltype(metering)::value> writer(*this, left, right);
                for (int f = 0; f < count_; f += kStep)
                    writer.block(f);
                writer.end();
            };
            if (MeterMode == 2 || running_ == Stages::InputOnly)
                write(std::true_type{});
            else
                write(std::false_type{});
        }

    private:
        // The clipper, the module's cross-fade and the mix, block by block, into the outputs, with the meter where it
        // could not run beside the body shelf: it follows the output, or the module is off and only its frozen gain
        // factors remain for the reduction meter. The meter ticks frame by frame within the loop over blocks, so that
        // its recursion overlaps their work.
        template <bool Metering> class Writer {
        public:
            [[gnu::always_inline]] Writer(Passes& run, Sample* left, Sample* right)
                : run_(run), left_(left), right_(right), meter_(run.meterState()),
                  heardFrozen_(Channels == 1
                                   ? lanes::broadcast(run.p_->channels_[0].gainFactor)
                                   : heard(Pair{run.p_->channels_[0].gainFactor, run.p_->channels_[1].gainFactor})),
                  mix_(lanes::spread<Block>(run.mixAtRest_)), dryShare_(lanes::spread<Block>(1.0 - run.mixAtRest_)) {}

            [[gnu::always_inline]] void block(int f) {
                const Block out = run_.outputBlock(f, mix_, dryShare_);
                run_.writeBlock(left_, right_, f, out);
                if (MeterMode == 2)
                    run_.heard_().setBlock(f, lanes::magnitude(heard(out)));
                if (Metering) {
                    for (int k = 0; k < kStep && f + k < run_.count_; ++k) {
                        if (MeterMode == 1)
                            meter_.tickGainFactor(heardFrozen_);
                        else
                            meter_.tick<Flush>(run_.heard_().pair(f + k));
                    }
                }
            }
            [[gnu::always_inline]] void end() const {
                if (Metering)
                    meter_.store(run_.meterState());
            }

        private:
            Passes& run_;
            Sample* left_;
            Sample* right_;
            MeterRun meter_;
            Pair heardFrozen_;
            Block mix_, dryShare_;
        };

        [[gnu::always_inline]] void shapeFrame(int f, ChannelPair::BiquadPair& body, MeterRun& meter) {
            shapedFrame(f, body.feedBack<Flush>(sums_().pair(f)), meter);
        }
        [[gnu::always_inline]] void shapedFrame(int f, Pair shaped, MeterRun& meter) {
            shaped_().setPair(f, shaped);
            if (MeterMode == 0)
                meter.tick<Flush>(heard_().pair(f));
            else if (MeterMode == 1)
                meter.tickGainFactor(heard_().pair(f));
        }
        [[gnu::always_inline]] void endShaping(const ChannelPair::BiquadPair& body, const MeterRun& meter) {
            clearPadding(shaped_());
            // The feed-forward history was set when the sums were made; only the outputs' history is this loop's.
            working_->bodyShelf.y1 = body.y1;
            working_->bodyShelf.y2 = body.y2;
            if (MeterMode != 2)
                meter.store(meterState());
        }

        // The input gain's values for each frame while it glides, and the mix's when asked. A smoother that does not
        // move at the start of a run stays where it is for all of it (its tick gives its value back), so the run
        // takes its resting value instead.
        [[gnu::always_inline]] void glide(bool mixToo) {
            OnePole inputGain = p_->inputGain_, mix = p_->mix_;
            for (int f = 0; f < count_; ++f) {
                if (glidesInputGain_)
                    b_->inputGain.setPair(f, lanes::broadcast(inputGain.tick()));
                if (mixToo)
                    b_->mix.setPair(f, lanes::broadcast(mix.tick()));
            }
            if (glidesInputGain_) {
                clearPadding(b_->inputGain);
                p_->inputGain_ = inputGain;
            }
            if (mixToo) {
                clearPadding(b_->mix);
                p_->mix_ = mix;
            }
        }
        // A smoother's values for a block of frames: those of its glide, or its resting value.
        [[gnu::always_inline]] Block smoothed(const Frames& glide, bool glides, Block resting, int f) const {
            return glides ? glide.template block<Block>(f) : resting;
        }

        // The input frames of a block; frames past the run are 0.
        [[gnu::always_inline]] Block inputBlock(const Sample* left, const Sample* right, int f) const {
            if constexpr (Channels == 1) {
                if (f + kStep <= count_)
                    return lanes::asDoubles<kStep>(left + f);
                Block b{};
                for (int k = 0; f + k < count_; ++k)
                    b[k] = left[f + k];
                return b;
            } else if constexpr (kStep == 1) {
                return Pair{static_cast<double>(left[f]), static_cast<double>(right[f])};
            } else {
                typename lanes::Samples<kStep>::type dl{}, dr{};
                if (f + kStep <= count_) {
                    dl = lanes::asDoubles<kStep>(left + f);
                    dr = lanes::asDoubles<kStep>(right + f);
                } else {
                    for (int k = 0; f + k < count_; ++k) {
                        dl[k] = left[f + k];
                        dr[k] = right[f + k];
                    }
                }
                if constexpr (kStep == 2)
                    return __builtin_shufflevector(dl, dr, 0, 2, 1, 3);
                else
                    return __builtin_shufflevector(dl, dr, 0, 4, 1, 5, 2, 6, 3, 7);
            }
        }

        // What the meter hears of each frame of a block: the one channel in mono, the channels' average in stereo,
        // in both lanes (each lane adds the same two values, so both hold the same sum), averaged before the
        // magnitude is taken so that opposite stereo samples cancel.
        template <typename Lanes> [[gnu::always_inline]] static Lanes heard(Lanes source) {
            if (Channels == 1)
                return source;
            return (source + lanes::channelsSwapped(source)) * 0.5;
        }

        // A NaN, infinite or overflowing sample would poison every recursive state after it, so the whole chain, dry
        // path included, hears it as 0 or clamped.
        [[gnu::always_inline]] void readInputs(const Sample* left, const Sample* right) {
            // The resting values, taken now: by the time a pipelined run ends, the next run may have moved them.
            driveAtRest_ = p_->drive_.value;
            mixAtRest_ = p_->mix_.value;
            const Block gain = lanes::spread<Block>(p_->inputGain_.value);
            for (int f = 0; f < count_; f += kStep) {
                const Block read = inputBlock(left, right, f);
                const Block dry = std::is_same_v<Sample, float> ? lanes::finiteOrZero(read) : lanes::usableInput(read);
                const Block gained = Flush::subnormal(dry * smoothed(b_->inputGain, glidesInputGain_, gain, f));
                b_->dry.setBlock(f, dry);
                b_->gained.setBlock(f, gained);
                if (MeterMode == 0)
                    heard_().setBlock(f, lanes::magnitude(heard(gained)));
            }
        }

        // The lo-fi filter and its cross-fade with the unfiltered signal, frame by frame: its five recursions
        // overlap.
        [[gnu::always_inline]] void runLoFi() {
            ChannelPair::LoFiPair loFi = working_->loFi;
            std::int32_t fade = p_->loFiFade_;
            const bool on = p_->loFiActive_;
            // Fully faded in, the fade stays where it is and its weights with it.
            const bool fades = !(on && fade >= kLoFiFadeLength);
            Pair filteredShare = lanes::broadcast(1.0);
            Pair gainedShare = lanes::broadcast(0.0);
            const auto colour = [&](int f, Pair filtered) __attribute__((always_inline)) {
                const Pair gained = b_->gained.pair(f);
                if (fades) {
                    fade = on ? std::min(fade, kLoFiFadeLength - 1) + 1 : std::max(fade, 1) - 1;
                    const double w = static_cast<double>(fade) / kLoFiFadeLength;
                    filteredShare = lanes::broadcast(w);
                    gainedShare = lanes::broadcast(1.0 - w);
                }
                // Fully faded in, filtered * 1 is filtered, itself flushed, and the gained share adds a zero: the sum
                // is never subnormal.
                b_->coloured.setPair(f, fades ? Flush::subnormal(filtered * filteredShare + gained * gainedShare)
                                              : filtered + gained * gainedShare);
            };
            if constexpr (kWidth == 4) {
                lowPassesSkewed(loFi, colour);
            } else {
                for (int f = 0; f < count_; ++f)
                    colour(f, loFi.tick<Flush>(b_->gained.pair(f)));
            }
            clearPadding(b_->coloured);
            working_->loFi = loFi;
            p_->loFiFade_ = fade;
        }

        // The lo-fi filter in AVX-512 code. Its four low-passes tick as one eight-lane recursion, each stage kSkew
        // frames behind the one before it: iteration i ticks the first high-pass with frame i, the second with frame i
        // - kSkew, the first low-pass with frame i - 2 kSkew and the second with frame i - 3 kSkew, each from what the
        // stage before it gave kSkew iterations earlier, and the presence peak with frame i - 4 kSkew. One vector
        // operation a step does the work of four, and a frame's way through the stages spreads over iterations that
        // overlap. A stage ticks only while its frame lies in the run.
        template <typename Colour>
        [[gnu::always_inline]] void lowPassesSkewed(ChannelPair::LoFiPair& loFi, Colour colour) {
            using lanes::Four;
            const auto four = [](Pair p0, Pair p1, Pair p2, Pair p3) __attribute__((always_inline)) {
                return Four{p0[0], p0[1], p1[0], p1[1], p2[0], p2[1], p3[0], p3[1]};
            };
            ChannelPair::LowPassPair* const stages[4] = {&loFi.highPassA, &loFi.highPassB, &loFi.lowPassA,
                                                         &loFi.lowPassB};
            const Four coefficient =
                four(stages[0]->coefficient, stages[1]->coefficient, stages[2]->coefficient, stages[3]->coefficient);
            const Four keep = 1.0 - coefficient;
            // The stages' outputs after the last kSkew iterations, the latest first. (Measured: 2 and 3 are about
            // equally fast, 4 slower.)
            constexpr int kSkew = 3;
            Four outputs[kSkew];
            for (Four& o : outputs)
                o = four(stages[0]->state, stages[1]->state, stages[2]->state, stages[3]->state);
            const Four negativeZeros = lanes::spread<Four>(-0.0);
            const Four negateThird = Four{0.0, 0.0, 0.0, 0.0, -0.0, -0.0, 0.0, 0.0};
            // Iteration i. Where not every stage ticks (the first 4 kSkew iterations and those past the run's end), the
            // stages whose frame lies outside the run keep their state.
            const auto iterate = [&](int i, auto everyStage) __attribute__((always_inline)) {
                const Four& given = outputs[kSkew - 1];
                // Outside the run the frames read are any in it: the stages that hear them keep their state.
                const int newest = everyStage ? i : std::min(i, count_ - 1);
                const int third = everyStage ? i - 2 * kSkew : std::clamp(i - 2 * kSkew, 0, count_ - 1);
                // What each stage hears: the input, the first high-pass, the input less the second high-pass, the
                // first low-pass. Adding -0 leaves a value as it is, and -b + x is x - b, bit for bit.
                const Four passed =
                    __builtin_shufflevector(given, lanes::inFirstPair(b_->gained.pair(newest)), 8, 9, 0, 1, 2, 3, 4, 5);
                const Four inputs = Flush::inRecursion(lanes::flipSigns(passed, negateThird) +
                                                       lanes::withPairAt<2>(negativeZeros, b_->gained.pair(third)));
                Four next = Flush::inRecursion(keep * outputs[0] + inputs * coefficient);
                if (!everyStage) {
                    int ticking = 0;
                    for (int stage = 0; stage < 4; ++stage)
                        if (i - kSkew * stage >= 0 && i - kSkew * stage < count_)
                            ticking |= 3 << (2 * stage);
                    next = lanes::choose(static_cast<unsigned char>(ticking), next, outputs[0]);
                }
                if (everyStage || i >= 4 * kSkew)
                    colour(i - 4 * kSkew, loFi.peak.tick<Flush>(lanes::pairOf<3>(given)));
                for (int k = kSkew - 1; k > 0; --k)
                    outputs[k] = outputs[k - 1];
                outputs[0] = next;
            };
            int i = 0;
            for (; i < 4 * kSkew; ++i)
                iterate(i, std::false_type{});
            for (; i < count_; ++i)
                iterate(i, std::true_type{});
            for (; i < count_ + 4 * kSkew; ++i)
                iterate(i, std::false_type{});
            const Four latest = outputs[0];
            for (int stage = 0; stage < 4; ++stage)
                stages[stage]->state = Pair{latest[2 * stage], latest[2 * stage + 1]};
        }

        // A section's feed-forward sums over the run, by blocks, from inputs whose history the section supplies;
        // afterwards the section keeps the run's last two inputs as its history.
        [[gnu::always_inline]] void sumFeedForward(ChannelPair::BiquadPair& section, Frames& inputs) {
            inputs.setPair(-2, section.x2);
            inputs.setPair(-1, section.x1);
            const ChannelPair::BiquadPair coefficients = section;
            for (int f = 0; f < count_; f += kStep)
                sums_().setBlock(f, coefficients.feedForward(inputs.template block<Block>(f),
                                                             inputs.template block<Block>(f - 1),
                                                             inputs.template block<Block>(f - 2)));
            section.x2 = inputs.pair(count_ - 2);
            section.x1 = inputs.pair(count_ - 1);
        }

        // The module's cross-fade weight for each frame of a block: its fade position after the frame, over the
        // fade's length. The positions are small integers, exact as doubles.
        [[gnu::always_inline]] Block moduleShare(int f) const {
            Block position = lanes::spread<Block>(static_cast<double>(fadeFrom_ + fadeStep_ * f));
            for (int element = 0; element < 2 * kWidth; ++element)
                position[element] += fadeStep_ * (element / Channels + 1);
            return position / static_cast<double>(kModuleFadeLength);
        }

        // One block of the output: the clipper, the module's cross-fade and the mix.
        [[gnu::always_inline]] Block outputBlock(int f, Block mix, Block dryShare) const {
            Block blended = b_->gained.template block<Block>(f);
            if (running_ != Stages::InputOnly) {
                const Block y = shaped_().template block<Block>(f);
                // saturate(y) is never subnormal for a flushed finite y, so it needs no flush of its own. Its
                // denominator (0.25 y) y + 1 is exactly 1 for every |y| below 1e-8, so squaring max(|y|, 1e-100)
                // gives the same bits while sparing the subnormal squares that a decaying y would make: each
                // costs a microcode assist on many processors, for thousands of frames after the input falls
                // silent. Where the CPU flushes results to zero itself, those squares are 0 at no cost, and y's own
                // square gives the same bits again.
                const Block squared =
                    Flush::kByTheCpu ? y : lanes::maximum(lanes::magnitude(y), lanes::spread<Block>(1e-100));
                const Block processed = y / ((0.25 * squared) * squared + 1.0);
                if (moduleFades_) {
                    const Block w = moduleShare(f);
                    blended = Flush::subnormal(processed * w + coloured().template block<Block>(f) * (1.0 - w));
                } else {
                    blended = processed;
                }
            }
            const Block m = smoothed(b_->mix, glidesMix_, mix, f);
            return Flush::subnormal(blended * m + b_->dry.template block<Block>(f) * (glidesMix_ ? 1.0 - m : dryShare));
        }

        // A block's output frames that lie in the run; floats rounded per element, as each would be on its own,
        // after bounding so that none overflows.
        [[gnu::always_inline]] void writeBlock(Sample* left, Sample* right, int f, Block out) const {
            if (std::is_same_v<Sample, float>)
                out = lanes::withinFloatRange(out);
            if constexpr (kStep > 1) {
                if (f + kStep <= count_) {
                    if constexpr (Channels == 1) {
                        if constexpr (std::is_same_v<Sample, float>) {
                            const auto floats = lanes::asFloats(out);
                            std::memcpy(left + f, &floats, kStep * sizeof(float));
                        } else {
                            std::memcpy(left + f, &out, sizeof out);
                        }
                    } else if constexpr (std::is_same_v<Sample, float>) {
                        const auto apart = lanes::channelsApartAsFloats(out);
                        std::memcpy(left + f, &apart, kStep * sizeof(float));
                        std::memcpy(right + f, reinterpret_cast<const float*>(&apart) + kStep, kStep * sizeof(float));
                    } else {
                        typename lanes::Samples<kStep>::type l, r;
                        if constexpr (kStep == 2) {
                            l = __builtin_shufflevector(out, out, 0, 2);
                            r = __builtin_shufflevector(out, out, 1, 3);
                        } else {
                            l = __builtin_shufflevector(out, out, 0, 2, 4, 6);
                            r = __builtin_shufflevector(out, out, 1, 3, 5, 7);
                        }
                        std::memcpy(left + f, &l, sizeof l);
                        std::memcpy(right + f, &r, sizeof r);
                    }
                    return;
                }
            }
            for (int k = 0; k < kStep && f + k < count_; ++k) {
                if constexpr (Channels == 1) {
                    left[f + k] = static_cast<Sample>(out[k]);
                } else {
                    left[f + k] = static_cast<Sample>(out[2 * k]);
                    right[f + k] = static_cast<Sample>(out[2 * k + 1]);
                }
            }
        }

        [[gnu::always_inline]] MeterEnvelope& meterState() const {
            return MeterMode == 1 ? p_->reductionMeter_ : p_->levelMeter_;
        }
        [[gnu::always_inline]] Frames& coloured() const {
            return running_ == Stages::All ? b_->coloured : b_->gained;
        }
        [[gnu::always_inline]] Frames& sums_() const {
            return b_->sums;
        }
        [[gnu::always_inline]] Frames& gainFactor_() const {
            return b_->gainFactor;
        }
        [[gnu::always_inline]] Frames& driven_() const {
            return b_->driven;
        }
        [[gnu::always_inline]] Frames& shaped_() const {
            return b_->shaped;
        }
        [[gnu::always_inline]] Frames& heard_() const {
            return b_->heard;
        }

        // Frames past the run in its last block are made 0, so that no step reads a value that was never written.
        [[gnu::always_inline]] void clearPadding(Frames& frames) const {
            for (int f = count_; f % kStep != 0; ++f)
                frames.setPair(f, Pair{});
        }

        Processor* p_ = nullptr;
        ChannelPair* working_ = nullptr;
        Buffers* b_ = nullptr;
        Stages running_ = Stages::InputOnly;
        int count_ = 0;
        bool glidesInputGain_ = false;
        bool glidesDrive_ = false;
        bool glidesMix_ = false;
        bool moduleFades_ = false;
        std::int32_t fadeFrom_ = 0;
        std::int32_t fadeStep_ = 0;
        double driveAtRest_ = 0.0;
        double mixAtRest_ = 0.0;
    };
};

template <int Channels, typename Sample, int MeterMode, typename Flush, typename Block>
[[gnu::always_inline]] inline void Processor::processFrames(const Sample* inputLeft, const Sample* inputRight,
                                                            Sample* outputLeft, Sample* outputRight,
                                                            std::uint64_t count) noexcept {
    using Passes = Run::Passes<Channels, Sample, MeterMode, Flush, Block>;
    typename Passes::Buffers buffers[2];
    ChannelPair working(channels_);
    // The run whose body shelf, outputs and meter are still to come, and where its outputs go.
    Passes pending;
    Sample* pendingLeft = nullptr;
    Sample* pendingRight = nullptr;
    const auto finishPending = [&]() __attribute__((always_inline)) {
        pending.shape();
        pending.finish(pendingLeft, pendingRight);
        pending = Passes();
    };
    const int longest = runLength(count, Passes::kLongestRun);
    for (std::uint64_t done = 0, run = 0; done < count; ++run) {
        const int length = nextRunLength(count - done, longest);
        const Stages running = moduleFade_ <= 0 ? Stages::InputOnly : loFiFade_ <= 0 ? Stages::Module : Stages::All;
        Passes passes(*this, working, buffers[run % 2], running, length);
        passes.prepare(inputLeft + done, Channels == 2 ? inputRight + done : nullptr);
        Sample* left = outputLeft + done;
        Sample* right = Channels == 2 ? outputRight + done : nullptr;
        if (running == Stages::InputOnly) {
            // Without the module section there is no detector to pair the pending run with: it ends first.
            if (!pending.empty())
                finishPending();
            passes.finish(left, right);
        } else {
            passes.detect(pending, pendingLeft, pendingRight);
            passes.reduceAndDrive();
            pending = passes;
            pendingLeft = left;
            pendingRight = right;
        }
        done += static_cast<std::uint64_t>(length);
    }
    if (!pending.empty())
        finishPending();
    working.store(channels_, Channels);
}

template <int Channels, typename Sample, int MeterMode, typename Flush>
void Processor::processFramesBaseline(const Sample* inputLeft, const Sample* inputRight, Sample* outputLeft,
                                      Sample* outputRight, std::uint64_t count) noexcept {
    processFrames<Channels, Sample, MeterMode, Flush, lanes::Pair>(inputLeft, inputRight, outputLeft, outputRight,
                                                                   count);
}

// The same operations in the same order as the baseline build, so the same bits: AVX has no fused
// multiply-add, and its three-operand forms only save the register copies that SSE2's two-operand forms need.
template <int Channels, typename Sample, int MeterMode, typename Flush>
[[gnu::target("avx")]] void Processor::processFramesAvx(const Sample* inputLeft, const Sample* inputRight,
                                                        Sample* outputLeft, Sample* outputRight,
                                                        std::uint64_t count) noexcept {
    processFrames<Channels, Sample, MeterMode, Flush, lanes::Two>(inputLeft, inputRight, outputLeft, outputRight,
                                                                  count);
}

// The same operations again, four frames at a time, with AVX-512's 32 registers, which hold the filters'
// coefficients and histories that the 16 of AVX have to keep in memory.
template <int Channels, typename Sample, int MeterMode, typename Flush>
[[gnu::target("avx512f,avx512vl,avx512dq")]] void
Processor::processFramesAvx512(const Sample* inputLeft, const Sample* inputRight, Sample* outputLeft,
                               Sample* outputRight, std::uint64_t count) noexcept {
    processFrames<Channels, Sample, MeterMode, Flush, lanes::Four>(inputLeft, inputRight, outputLeft, outputRight,
                                                                   count);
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
    const auto run = [&](auto meterMode, auto cpuFlushes) {
        constexpr int kMode = decltype(meterMode)::value;
        using Flush = lanes::Flushes<decltype(cpuFlushes)::value>;
        switch (instructionSet_) {
        case InstructionSet::Avx512:
            return processFramesAvx512<Channels, Sample, kMode, Flush>(inputLeft, inputRight, outputLeft, outputRight,
                                                                       count);
        case InstructionSet::Avx:
            return processFramesAvx<Channels, Sample, kMode, Flush>(inputLeft, inputRight, outputLeft, outputRight,
                                                                    count);
        case InstructionSet::Baseline:
            break;
        }
        processFramesBaseline<Channels, Sample, kMode, Flush>(inputLeft, inputRight, outputLeft, outputRight, count);
    };
    const auto inMode = [&](auto meterMode) {
        if (cpuFlushesSubnormals())
            return run(meterMode, std::true_type{});
        return run(meterMode, std::false_type{});
    };
    switch (meterMode()) {
    case 0:
        return inMode(std::integral_constant<int, 0>{});
    case 1:
        return inMode(std::integral_constant<int, 1>{});
    default:
        return inMode(std::integral_constant<int, 2>{});
    }
}
#else
// On other targets the chain is the build.
template <int Channels, typename Sample>
void Processor::processBlock(const Sample* inputLeft, const Sample* inputRight, Sample* outputLeft, Sample* outputRight,
                             std::uint64_t count) noexcept {
    // Hosts may process in place: every frame reads its inputs before it writes its outputs.
    for (std::uint64_t i = 0; i < count; ++i) {
        const Frame out = chainFrame(inputLeft[i], Channels == 2 ? inputRight[i] : 0.0, Channels);
        outputLeft[i] = static_cast<Sample>(out[0]);
        if (Channels == 2)
            outputRight[i] = static_cast<Sample>(out[1]);
    }
}
#endif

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
        return -portable::log10(1.0 - parameters_.slay + reductionMeter_.value);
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
