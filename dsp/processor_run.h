#pragma once

// The optimised x86-64 build of the chain in dsp/processor_chain.cpp: pipelined runs of frames, for SSE2 and AVX.
// It must give exactly the chain's bits for every input, setting and block split; the processor tests compare them.
//
// The passes of the runs and the dispatch to them, for one instruction set. Each build includes this in a file of its
// own compiled with its set's flags (processor_baseline.cpp, processor_avx.cpp), so that every function in it,
// templates and lambdas included, is built for that set.

#include "dsp/channel_pair.h"
#include "dsp/processor.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace kt514 {

namespace {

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
    // In AVX code (mono) the detector's envelope of one run and the meter of the run before tick as one recursion, in
    // the two lanes of a pair (lanes::FirstLanesInPair), as the two shelves do: the meter's tick is the envelope's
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
        // The build: pairs in a block, 1 (baseline) or 2 (AVX, mono only).
        static constexpr int kWidth = lanes::kPairsIn<Block>;
        // Frames in a block: a block holds a stereo frame in each pair and, in mono, a frame in each element, so
        // that the steps between the recursions do the work of one channel, not two.
        static constexpr int kStep = kWidth * 2 / Channels;

    public:
        static constexpr int kLongestRun = 64;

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
            : processor_(&processor), working_(&working), buffers_(&buffers), running_(running), count_(count),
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
            moduleFades_ = !(processor_->moduleActive_ && processor_->moduleFade_ >= kModuleFadeLength);
            if (moduleFades_) {
                // Nor does a fade-out pass 0 within a run: the fade moves by one every frame.
                fadeFrom_ = processor_->moduleFade_;
                fadeStep_ = processor_->moduleActive_ ? 1 : -1;
                processor_->moduleFade_ += fadeStep_ * count_;
            }
        }

        // The detector and the drive's and mix's glides over this run, and, when there is one, the body shelf, the
        // meter and the outputs of the run before.
        [[gnu::always_inline]] void detect(Passes& before, Sample* beforeLeft, Sample* beforeRight) {
            ChannelPair::BiquadPair shelf = working_->detectorShelf;
            ChannelPair::PeakHoldPair detector = working_->detector;
            const Pair bias = lanes::broadcast(processor_->detectorBias_);
            const int both = before.empty() ? 0 : std::min(count_, before.count_);
            // The drive's and the mix's glides tick here, in the time the recursions leave: nothing uses them before
            // this loop ends.
            const bool glides = glidesDrive_ || glidesMix_;
            OnePole drive = processor_->drive_, mix = processor_->mix_;
            const auto glide = [&](int from, int to) __attribute__((always_inline)) {
                if (__builtin_expect(glides, 0)) {
                    for (int f = from; f < to; ++f) {
                        if (glidesDrive_)
                            buffers_->drive.setPair(f, lanes::broadcast(drive.tick()));
                        if (glidesMix_)
                            buffers_->mix.setPair(f, lanes::broadcast(mix.tick()));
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
                        detector.tick<Flush>(shelf.feedBack<Flush>(buffers_->sums.pair(f)) + bias);
                        buffers_->gainFactor.setPair(f, detector.envelope);
                        before.shapeFrame(f, body, meter);
                        glide(f, f + 1);
                    }
                    shapeRest();
                    before.finish(beforeLeft, beforeRight);
                } else {
                    // In AVX code (mono) the two shelves tick together, and so do the envelope and the meter, in the
                    // two lanes of one pair.
                    using SideBySide = lanes::FirstLanesInPair;
                    ChannelPair::FeedBacks<SideBySide> shelves(shelf, body);
                    EnvelopeAndMeter<SideBySide> envelopes(detector, meter);
                    const auto frame = [&](int f) __attribute__((always_inline)) {
                        const auto y = shelves.template feedBack<Flush>(
                            SideBySide::join(buffers_->sums.pair(f), before.buffers_->sums.pair(f)));
                        before.buffers_->shaped.setPair(f, SideBySide::second(y));
                        if constexpr (MeterMode == 2) {
                            detector.tick<Flush>(SideBySide::first(y) + bias);
                            buffers_->gainFactor.setPair(f, detector.envelope);
                        } else {
                            envelopes.template tick<Flush>(
                                SideBySide::join(SideBySide::first(y) + bias, before.buffers_->heard.pair(f)));
                            buffers_->gainFactor.setPair(f, SideBySide::first(envelopes.envelope));
                        }
                    };
                    const auto store = [&]() __attribute__((always_inline)) {
                        shelves.store(shelf, body);
                        if (MeterMode != 2)
                            envelopes.store(detector, meter);
                    };
#pragma GCC unroll 2
                    for (int f = 0; f < both; ++f) {
                        frame(f);
                        glide(f, f + 1);
                    }
                    store();
                    shapeRest();
                    before.finish(beforeLeft, beforeRight);
                }
            }
#pragma GCC unroll 2
            for (int f = both; f < count_; ++f) {
                detector.tick<Flush>(shelf.feedBack<Flush>(buffers_->sums.pair(f)) + bias);
                buffers_->gainFactor.setPair(f, detector.envelope);
                glide(f, f + 1);
            }
            working_->detectorShelf = shelf;
            working_->detector = detector;
            clearPadding(buffers_->gainFactor);
            if (glides) {
                clearPadding(buffers_->drive);
                clearPadding(buffers_->mix);
                processor_->drive_ = drive;
                processor_->mix_ = mix;
            }
        }

        // Gain factors from the envelopes, the drive, and the body shelf's feed-forward sums, by blocks.
        [[gnu::always_inline]] void reduceAndDrive() {
            const Block drive = lanes::spread<Block>(driveAtRest_);
            const Frames& input = coloured();
            for (int f = 0; f < count_; f += kStep) {
                // 1 while the envelope is at or below the threshold: threshold / e is then at least 1 (infinite for
                // e = 0), so capping at 1 gives what testing e would, for every envelope that is a number.
                const Block gainFactor =
                    lanes::minimum(lanes::maximum(lanes::spread<Block>(kLimitThreshold) /
                                                      buffers_->gainFactor.template block<Block>(f),
                                                  lanes::spread<Block>(kLowestGainFactor)),
                                   lanes::spread<Block>(1.0));
                buffers_->gainFactor.setBlock(f, gainFactor);
                if (MeterMode == 1)
                    buffers_->heard.setBlock(f, heard(gainFactor));
                buffers_->driven.setBlock(f, Flush::subnormal((input.template block<Block>(f) * gainFactor) *
                                                              smoothed(buffers_->drive, glidesDrive_, drive, f)));
            }
            processor_->channels_[0].gainFactor = buffers_->gainFactor.pair(count_ - 1)[0];
            if (Channels == 2)
                processor_->channels_[1].gainFactor = buffers_->gainFactor.pair(count_ - 1)[1];
            // The detector's sums are spent: the body shelf's take their place.
            sumFeedForward(working_->bodyShelf, buffers_->driven);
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
                  heardFrozen_(Channels == 1 ? lanes::broadcast(run.processor_->channels_[0].gainFactor)
                                             : heard(Pair{run.processor_->channels_[0].gainFactor,
                                                          run.processor_->channels_[1].gainFactor})),
                  mix_(lanes::spread<Block>(run.mixAtRest_)), dryShare_(lanes::spread<Block>(1.0 - run.mixAtRest_)) {}

            [[gnu::always_inline]] void block(int f) {
                const Block out = run_.outputBlock(f, mix_, dryShare_);
                run_.writeBlock(left_, right_, f, out);
                if (MeterMode == 2)
                    run_.buffers_->heard.setBlock(f, lanes::magnitude(heard(out)));
                if (Metering) {
                    for (int k = 0; k < kStep && f + k < run_.count_; ++k) {
                        if (MeterMode == 1)
                            meter_.tickGainFactor(heardFrozen_);
                        else
                            meter_.tick<Flush>(run_.buffers_->heard.pair(f + k));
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
            shapedFrame(f, body.feedBack<Flush>(buffers_->sums.pair(f)), meter);
        }
        [[gnu::always_inline]] void shapedFrame(int f, Pair shaped, MeterRun& meter) {
            buffers_->shaped.setPair(f, shaped);
            if (MeterMode == 0)
                meter.tick<Flush>(buffers_->heard.pair(f));
            else if (MeterMode == 1)
                meter.tickGainFactor(buffers_->heard.pair(f));
        }
        [[gnu::always_inline]] void endShaping(const ChannelPair::BiquadPair& body, const MeterRun& meter) {
            clearPadding(buffers_->shaped);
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
            OnePole inputGain = processor_->inputGain_, mix = processor_->mix_;
            for (int f = 0; f < count_; ++f) {
                if (glidesInputGain_)
                    buffers_->inputGain.setPair(f, lanes::broadcast(inputGain.tick()));
                if (mixToo)
                    buffers_->mix.setPair(f, lanes::broadcast(mix.tick()));
            }
            if (glidesInputGain_) {
                clearPadding(buffers_->inputGain);
                processor_->inputGain_ = inputGain;
            }
            if (mixToo) {
                clearPadding(buffers_->mix);
                processor_->mix_ = mix;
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
            } else {
                return Pair{static_cast<double>(left[f]), static_cast<double>(right[f])};
            }
        }

        // What the meter hears of each frame of a block: the one channel in mono, the channels' average in stereo,
        // in both lanes (each lane adds the same two values, so both hold the same sum), averaged before the
        // magnitude is taken so that opposite stereo samples cancel.
        template <typename Lanes> [[gnu::always_inline]] static Lanes heard(Lanes source) {
            if constexpr (Channels == 1)
                return source;
            else
                return (source + lanes::channelsSwapped(source)) * 0.5;
        }

        // A NaN, infinite or overflowing sample would poison every recursive state after it, so the whole chain, dry
        // path included, hears it as 0 or clamped.
        [[gnu::always_inline]] void readInputs(const Sample* left, const Sample* right) {
            // The resting values, taken now: by the time a pipelined run ends, the next run may have moved them.
            driveAtRest_ = processor_->drive_.value;
            mixAtRest_ = processor_->mix_.value;
            const Block gain = lanes::spread<Block>(processor_->inputGain_.value);
            for (int f = 0; f < count_; f += kStep) {
                const Block read = inputBlock(left, right, f);
                const Block dry = std::is_same_v<Sample, float> ? lanes::finiteOrZero(read) : lanes::usableInput(read);
                const Block gained = Flush::subnormal(dry * smoothed(buffers_->inputGain, glidesInputGain_, gain, f));
                buffers_->dry.setBlock(f, dry);
                buffers_->gained.setBlock(f, gained);
                if (MeterMode == 0)
                    buffers_->heard.setBlock(f, lanes::magnitude(heard(gained)));
            }
        }

        // The lo-fi filter and its cross-fade with the unfiltered signal, frame by frame: its five recursions
        // overlap.
        [[gnu::always_inline]] void runLoFi() {
            ChannelPair::LoFiPair loFi = working_->loFi;
            std::int32_t fade = processor_->loFiFade_;
            const bool on = processor_->loFiActive_;
            // Fully faded in, the fade stays where it is and its weights with it.
            const bool fades = !(on && fade >= kLoFiFadeLength);
            Pair filteredShare = lanes::broadcast(1.0);
            Pair gainedShare = lanes::broadcast(0.0);
            const auto colour = [&](int f, Pair filtered) __attribute__((always_inline)) {
                const Pair gained = buffers_->gained.pair(f);
                if (fades) {
                    fade = on ? std::min(fade, kLoFiFadeLength - 1) + 1 : std::max(fade, 1) - 1;
                    const double w = static_cast<double>(fade) / kLoFiFadeLength;
                    filteredShare = lanes::broadcast(w);
                    gainedShare = lanes::broadcast(1.0 - w);
                }
                // Fully faded in, filtered * 1 is filtered, itself flushed, and the gained share adds a zero: the sum
                // is never subnormal.
                buffers_->coloured.setPair(f, fades ? Flush::subnormal(filtered * filteredShare + gained * gainedShare)
                                                    : filtered + gained * gainedShare);
            };
            for (int f = 0; f < count_; ++f)
                colour(f, loFi.tick<Flush>(buffers_->gained.pair(f)));
            clearPadding(buffers_->coloured);
            working_->loFi = loFi;
            processor_->loFiFade_ = fade;
        }

        // A section's feed-forward sums over the run, by blocks, from inputs whose history the section supplies;
        // afterwards the section keeps the run's last two inputs as its history.
        [[gnu::always_inline]] void sumFeedForward(ChannelPair::BiquadPair& section, Frames& inputs) {
            inputs.setPair(-2, section.x2);
            inputs.setPair(-1, section.x1);
            const ChannelPair::BiquadPair coefficients = section;
            for (int f = 0; f < count_; f += kStep)
                buffers_->sums.setBlock(f, coefficients.feedForward(inputs.template block<Block>(f),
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
            Block blended = buffers_->gained.template block<Block>(f);
            if (running_ != Stages::InputOnly) {
                const Block y = buffers_->shaped.template block<Block>(f);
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
            const Block m = smoothed(buffers_->mix, glidesMix_, mix, f);
            return Flush::subnormal(blended * m +
                                    buffers_->dry.template block<Block>(f) * (glidesMix_ ? 1.0 - m : dryShare));
        }

        // A block's output frames that lie in the run; floats rounded per element, as each would be on its own,
        // after bounding so that none overflows.
        [[gnu::always_inline]] void writeBlock(Sample* left, Sample* right, int f, Block out) const {
            if (std::is_same_v<Sample, float>)
                out = lanes::withinFloatRange(out);
            if constexpr (Channels == 1) {
                if (f + kStep <= count_) {
                    if constexpr (std::is_same_v<Sample, float>) {
                        const auto floats = lanes::asFloats(out);
                        std::memcpy(left + f, &floats, kStep * sizeof(float));
                    } else {
                        std::memcpy(left + f, &out, sizeof out);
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
            return MeterMode == 1 ? processor_->reductionMeter_ : processor_->levelMeter_;
        }
        [[gnu::always_inline]] Frames& coloured() const {
            return running_ == Stages::All ? buffers_->coloured : buffers_->gained;
        }

        // Frames past the run in its last block are made 0, so that no step reads a value that was never written.
        [[gnu::always_inline]] void clearPadding(Frames& frames) const {
            for (int f = count_; f % kStep != 0; ++f)
                frames.setPair(f, Pair{});
        }

        Processor* processor_ = nullptr;
        ChannelPair* working_ = nullptr;
        Buffers* buffers_ = nullptr;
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

template <Processor::InstructionSet Set>
template <typename Sample>
void Processor::Build<Set>::frames(Processor& p, int channels, int meterMode, bool cpuFlushes, const Sample* inputLeft,
                                   const Sample* inputRight, Sample* outputLeft, Sample* outputRight,
                                   std::uint64_t count) noexcept {
    using Block = std::conditional_t<Set == InstructionSet::Avx, lanes::Two, lanes::Pair>;
    const auto run = [&](auto channelCount, auto mode, auto flushes) {
        p.processFrames<decltype(channelCount)::value, Sample, decltype(mode)::value,
                        lanes::Flushes<decltype(flushes)::value>, Block>(inputLeft, inputRight, outputLeft, outputRight,
                                                                         count);
    };
    const auto inMode = [&](auto channelCount, auto mode) {
        if (cpuFlushes)
            return run(channelCount, mode, std::true_type{});
        return run(channelCount, mode, std::false_type{});
    };
    const auto withChannels = [&](auto channelCount) {
        switch (meterMode) {
        case 0:
            return inMode(channelCount, std::integral_constant<int, 0>{});
        case 1:
            return inMode(channelCount, std::integral_constant<int, 1>{});
        default:
            return inMode(channelCount, std::integral_constant<int, 2>{});
        }
    };
    if constexpr (Set == InstructionSet::Baseline) {
        if (channels == 2)
            return withChannels(std::integral_constant<int, 2>{});
    }
    withChannels(std::integral_constant<int, 1>{});
}

template <Processor::InstructionSet Set>
void Processor::Build<Set>::run(Processor& p, int channels, int meterMode, bool cpuFlushes, const double* inputLeft,
                                const double* inputRight, double* outputLeft, double* outputRight,
                                std::uint64_t count) noexcept {
    frames(p, channels, meterMode, cpuFlushes, inputLeft, inputRight, outputLeft, outputRight, count);
}

template <Processor::InstructionSet Set>
void Processor::Build<Set>::run(Processor& p, int channels, int meterMode, bool cpuFlushes, const float* inputLeft,
                                const float* inputRight, float* outputLeft, float* outputRight,
                                std::uint64_t count) noexcept {
    frames(p, channels, meterMode, cpuFlushes, inputLeft, inputRight, outputLeft, outputRight, count);
}

} // namespace kt514
