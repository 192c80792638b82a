#pragma once

// Working copy of the two channels' filter and detector state during one block, with channel 0 in lane 0
// and channel 1 in lane 1 of two-double vectors, so that both channels advance with one SSE2 instruction
// per operation. Each lane performs exactly the operations of the scalar primitive it mirrors, in the same
// order, so the results are bit-identical to running the primitives one channel at a time. Branches
// become lane masks.

#include "dsp/lanes.h"
#include "dsp/processor.h"

#include <cstdint>

namespace kt514 {

struct Processor::ChannelPair {
    using Pair = lanes::Pair;

    // LowPass::tick per lane.
    struct LowPassPair {
        Pair coefficient;
        Pair state;

        LowPassPair(const LowPass& c0, const LowPass& c1)
            : coefficient{c0.coefficient, c1.coefficient}, state{c0.state, c1.state} {}
        void store(int lane, LowPass& target) const { target.state = state[lane]; }
        template <typename Flush> Pair tick(Pair x) {
            state = Flush::subnormal((1.0 - coefficient) * state + x * coefficient);
            return state;
        }
    };

    // Biquad::tick per lane.
    struct BiquadPair {
        Pair b0, b1, b2, a1, a2;
        Pair x1, x2, y1, y2;

        BiquadPair(const Biquad& c0, const Biquad& c1)
            : b0{c0.b0, c1.b0}, b1{c0.b1, c1.b1}, b2{c0.b2, c1.b2}, a1{c0.a1, c1.a1}, a2{c0.a2, c1.a2},
              x1{c0.x1, c1.x1}, x2{c0.x2, c1.x2}, y1{c0.y1, c1.y1}, y2{c0.y2, c1.y2} {}
        void store(int lane, Biquad& target) const {
            target.x1 = x1[lane];
            target.x2 = x2[lane];
            target.y1 = y1[lane];
            target.y2 = y2[lane];
        }
        // The chain feeds these sections flushed values only and their history holds flushed values only,
        // so the scalar tick's flushes of the shifted history are identities and are left out.
        template <typename Flush> Pair tick(Pair x) {
            const Pair y = Flush::subnormal(b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }

        // tick in two steps, for a run whose inputs are known in advance. Its sum is evaluated left to right, so its
        // first three terms, which need only inputs, can be summed for a block of frames at once, given the block of
        // inputs and those one and two frames before; feedBack then adds the outputs' terms frame by frame.
        template <typename Block> Block feedForward(Block x, Block oneBefore, Block twoBefore) const {
            using lanes::spread;
            return (spread<Block>(b0) * x + spread<Block>(b1) * oneBefore) + spread<Block>(b2) * twoBefore;
        }
        template <typename Flush> Pair feedBack(Pair feedForwardSum) {
            const Pair y = Flush::subnormal(feedForwardSum - a1 * y1 - a2 * y2);
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    // The feed-back steps of two mono sections side by side (lanes::FirstLanesInPair), for AVX code: two independent
    // recursions for the instructions of one.
    template <typename SideBySide> struct FeedBacks {
        using Lanes = typename SideBySide::Lanes;
        Lanes a1, a2, y1, y2;

        FeedBacks(const BiquadPair& first, const BiquadPair& second)
            : a1(SideBySide::join(first.a1, second.a1)), a2(SideBySide::join(first.a2, second.a2)),
              y1(SideBySide::join(first.y1, second.y1)), y2(SideBySide::join(first.y2, second.y2)) {}
        void store(BiquadPair& first, BiquadPair& second) const {
            first.y1 = SideBySide::first(y1);
            first.y2 = SideBySide::first(y2);
            second.y1 = SideBySide::second(y1);
            second.y2 = SideBySide::second(y2);
        }
        // BiquadPair::feedBack for both sections.
        template <typename Flush> Lanes feedBack(Lanes feedForwardSums) {
            const Lanes y = Flush::inRecursion(feedForwardSums - a1 * y1 - a2 * y2);
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    // PeakHoldEnvelope::tick per lane, for the two lanes of a pair; the hold counters are held as
    // doubles (exact for these small counts). The steps are arranged so that the envelope's own recursion stays short:
    // the two candidate weights (1 - attack, 1 - release) are computed once, and whether the envelope rises is decided
    // from the input directly: a holding frame never rises, because its input is below the envelope. Choices are
    // written as `mask ? a : b` on lane comparisons, which the AVX build turns into one blend each.
    template <typename Lanes> struct PeakHoldLanes {
        Lanes keepAttack, keepRelease, attack, release;
        Lanes silenceFloor, holdSamples, holdCounter, envelope;

        // The scalar tick flushes x before taking its magnitude. That is left out: a subnormal magnitude
        // compares with the flushed envelope exactly as 0 would, and without a hold it falls below the
        // silence floor.
        template <typename Flush> [[gnu::always_inline]] void tick(Lanes x) {
            const Lanes magnitude = lanes::magnitude(x);
            const auto holding = (Lanes{} < holdCounter) & (magnitude < envelope);
            const Lanes aboveFloor = magnitude < silenceFloor ? Lanes{} : magnitude;
            // While holding, the input is below the envelope, so only a frame that does not hold can rise.
            const auto rising = envelope < aboveFloor;
            holdCounter = rising ? holdSamples : holding ? holdCounter - 1.0 : holdCounter;
            // The three envelopes a frame can lead to, each by the scalar tick's operations in its order: choosing
            // last keeps the envelope's own recursion to a multiplication, an addition and two choices.
            const Lanes risen = envelope * keepAttack + aboveFloor * attack;
            const Lanes held = envelope * keepRelease + envelope * release;
            const Lanes released = envelope * keepRelease + aboveFloor * release;
            envelope = Flush::ofNonNegative(rising ? risen : holding ? held : released);
        }
    };

    struct PeakHoldPair : PeakHoldLanes<Pair> {
        PeakHoldPair(const PeakHoldEnvelope& c0, const PeakHoldEnvelope& c1)
            : PeakHoldLanes<Pair>{{1.0 - c0.attack, 1.0 - c1.attack},
                                  {1.0 - c0.release, 1.0 - c1.release},
                                  {c0.attack, c1.attack},
                                  {c0.release, c1.release},
                                  lanes::broadcast(PeakHoldEnvelope::kSilenceFloor),
                                  {static_cast<double>(c0.holdSamples), static_cast<double>(c1.holdSamples)},
                                  {static_cast<double>(c0.holdCounter), static_cast<double>(c1.holdCounter)},
                                  {c0.envelope, c1.envelope}} {}
        void store(int lane, PeakHoldEnvelope& target) const {
            target.envelope = envelope[lane];
            target.holdCounter = static_cast<std::int32_t>(holdCounter[lane]);
        }
    };

    // The lo-fi filter: the input minus its twice low-passed copy (a high-pass at 880 Hz that removes DC and
    // the lows), low-passed twice at 3300 Hz, then lifted by the presence peak.
    struct LoFiPair {
        LowPassPair highPassA;
        LowPassPair highPassB;
        LowPassPair lowPassA;
        LowPassPair lowPassB;
        BiquadPair peak;

        LoFiPair(const ChannelState& c0, const ChannelState& c1)
            : highPassA(c0.loFiHighPassA, c1.loFiHighPassA), highPassB(c0.loFiHighPassB, c1.loFiHighPassB),
              lowPassA(c0.loFiLowPassA, c1.loFiLowPassA), lowPassB(c0.loFiLowPassB, c1.loFiLowPassB),
              peak(c0.loFiPeak, c1.loFiPeak) {}
        void store(int lane, ChannelState& target) const {
            highPassA.store(lane, target.loFiHighPassA);
            highPassB.store(lane, target.loFiHighPassB);
            lowPassA.store(lane, target.loFiLowPassA);
            lowPassB.store(lane, target.loFiLowPassB);
            peak.store(lane, target.loFiPeak);
        }
        template <typename Flush> Pair tick(Pair x) {
            const Pair a = highPassA.tick<Flush>(x);
            const Pair b = highPassB.tick<Flush>(a);
            const Pair h = Flush::subnormal(x - b);
            const Pair m = lowPassA.tick<Flush>(h);
            const Pair l = lowPassB.tick<Flush>(m);
            return peak.tick<Flush>(l);
        }
    };

    LoFiPair loFi;
    BiquadPair detectorShelf;
    PeakHoldPair detector;
    BiquadPair bodyShelf;

    explicit ChannelPair(const ChannelState (&channels)[2])
        : loFi(channels[0], channels[1]), detectorShelf(channels[0].detectorShelf, channels[1].detectorShelf),
          detector(channels[0].detector, channels[1].detector),
          bodyShelf(channels[0].bodyShelf, channels[1].bodyShelf) {}

    // Writes the history of the first `count` channels back; coefficients never change within a block.
    void store(ChannelState (&channels)[2], int count) const {
        for (int lane = 0; lane < count; ++lane) {
            ChannelState& channel = channels[lane];
            loFi.store(lane, channel);
            detectorShelf.store(lane, channel.detectorShelf);
            detector.store(lane, channel.detector);
            bodyShelf.store(lane, channel.bodyShelf);
        }
    }
};

} // namespace kt514
