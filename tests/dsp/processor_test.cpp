// The processor: set-up and coefficients, parameters and switches, the signal chain and its lo-fi stage,
// metering, block handling, non-finite input and real-time behaviour.

#include "processor_test_access.h"
#include "support/allocation_counter.h"
#include "support/non_finite.h"
#include "support/seeded_runs.h"
#include "test_signal.h"

#include <gtest/gtest.h>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using kt514::Parameter;
using kt514::Processor;
using Access = kt514::ProcessorTestAccess;
using kt514::test::bits;
using kt514::test::testSignal;

// About −30 dB (20·log10 of 0.0316227766 ≈ −30): the gain factor Slay 0 holds, as the settling
// test checks.
constexpr double kFloor = 0.0316227766;

// Relative bound, so an expected zero demands an exact result.
void expectRelative(double actual, double expected, double tolerance) {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * tolerance) << "expected " << expected;
}

// Processes a stereo signal in blocks of the given sizes (cycled); returns the left and right outputs.
std::array<std::vector<double>, 2> processInBlocks(Processor& p, const std::vector<double>& left,
                                                   const std::vector<double>& right,
                                                   const std::vector<std::size_t>& sizes) {
    std::array<std::vector<double>, 2> out = {std::vector<double>(left.size()), std::vector<double>(right.size())};
    // k cycles through the sizes. For example, with {65, 1, 127, 3} and 200 frames the blocks are
    // 65, 1, 127, 3, then 4.
    for (std::size_t done = 0, k = 0; done < left.size(); ++k) {
        // The last block is cut to what is left, so the total always equals left.size().
        const std::size_t n = std::min(sizes[k % sizes.size()], left.size() - done);
        p.processStereo(left.data() + done, right.data() + done, out[0].data() + done, out[1].data() + done, n);
        done += n;
    }
    return out;
}

// Feeds a constant stereo input and returns the last output frame.
std::array<double, 2> holdInput(Processor& p, double left, double right, int frames) {
    std::vector<double> l(static_cast<std::size_t>(frames), left), r(static_cast<std::size_t>(frames), right);
    // Processes in place into l and r as one block. frames must be positive, since back() is taken
    // on the results.
    p.processStereo(l.data(), r.data(), l.data(), r.data(), l.size());
    return {l.back(), r.back()};
}

// ---------------------------------------------------------------------------------------------------------
// Set-up and coefficients

TEST(SetUp, RatesNotAboveZeroFallBackTo44100) {
    const struct {
        double requested, actual;
    } cases[] = {{0.0, 44100.0}, {-1.0, 44100.0}, {kNaN, 44100.0}, {96000.0, 96000.0}};
    for (const auto& c : cases)
        EXPECT_EQ(Processor(c.requested).state().sampleRate, c.actual) << c.requested;
}

TEST(SetUp, NewProcessorAt48kHasItsCoefficientsAndStartingState) {
    const Processor p(48000.0);
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        const Processor::ChannelState& c = Access::channel(p, ch);
        // Equals LowPass::configure(880, 48000) in the primitives test, and both A and B sections
        // share it.
        expectRelative(c.loFiHighPassA.coefficient, 0.10880474190440392, 1e-12);
        EXPECT_EQ(c.loFiHighPassB.coefficient, c.loFiHighPassA.coefficient);
        expectRelative(c.loFiLowPassA.coefficient, 0.350770490934621, 1e-12);
        EXPECT_EQ(c.loFiLowPassB.coefficient, c.loFiLowPassA.coefficient);
        EXPECT_EQ(c.detector.holdSamples, 630);
        expectRelative(c.bodyShelf.b0, 0.99587338688827, 1e-12);
        expectRelative(c.bodyShelf.b1, -1.9139525902057861, 1e-12);
        expectRelative(c.bodyShelf.b2, 0.9195984564367178, 1e-12);
        expectRelative(c.bodyShelf.a1, -1.9137830463789245, 1e-12);
        expectRelative(c.bodyShelf.a2, 0.9156413871518492, 1e-12);
        EXPECT_EQ(c.gainFactor, 1.0);
    }
    // Equals OnePole::configure(5, 48000); the mix smoother must share it exactly.
    expectRelative(Access::inputGain(p).coefficient, 0.0006542843320946901, 1e-12);
    expectRelative(Access::drive(p).coefficient, 0.002614569920637133, 1e-12);
    EXPECT_EQ(Access::mix(p).coefficient, Access::inputGain(p).coefficient);
    // 22.3872 is about 10^(27/20), the drive target for the default Gain, whose gainDecibels value
    // is 27 dB.
    EXPECT_EQ(Access::drive(p).target, 22.3872);

    const Processor::StateSnapshot s = p.state();
    // Input gain and mix start from 0 and glide up. Lo-fi starts with its fade at the full 2000
    // while inactive, and the module starts with its fade at the full 3000 while active.
    EXPECT_EQ(s.inputGain, 0.0);
    EXPECT_EQ(s.drive, 0.0);
    EXPECT_EQ(s.mix, 0.0);
    EXPECT_EQ(s.loFiFade, 2000);
    EXPECT_EQ(s.moduleFade, 3000);
    EXPECT_FALSE(s.loFiActive);
    EXPECT_TRUE(s.moduleActive);
}

TEST(SetUp, ResetWithAnInvalidRateKeepsItButClearsHistoryAndRestartsTheGlides) {
    Processor p(48000.0);
    // Slay and 5000 frames of input make the drive, history, envelopes and meters non-zero before
    // the reset.
    p.setParameter(Parameter::Slay, 0.2);
    holdInput(p, 0.7, -0.4, 5000);
    const double drive = p.state().drive;

    // Expected: the rate is kept, the input-gain and mix glides restart from 0, and the drive
    // value is left alone. Meters, the lo-fi fade, filter history and envelopes are cleared, and
    // every gain factor returns to 1.
    p.reset(-5.0);
    const Processor::StateSnapshot s = p.state();
    EXPECT_EQ(s.sampleRate, 48000.0);
    EXPECT_EQ(s.inputGain, 0.0);
    EXPECT_EQ(s.mix, 0.0);
    EXPECT_EQ(s.drive, drive);
    EXPECT_EQ(s.levelMeter, 0.0);
    EXPECT_EQ(s.reductionMeter, 0.0);
    EXPECT_EQ(s.moduleFade, 3000);
    EXPECT_EQ(s.loFiFade, 0);
    for (int ch = 0; ch < 2; ++ch) {
        const Processor::ChannelState& c = Access::channel(p, ch);
        EXPECT_EQ(c.loFiHighPassA.state, 0.0);
        EXPECT_EQ(c.detectorShelf.y1, 0.0);
        EXPECT_EQ(c.bodyShelf.x1, 0.0);
        EXPECT_EQ(c.detector.envelope, 0.0);
        EXPECT_EQ(c.detector.holdCounter, 0);
        EXPECT_EQ(c.gainFactor, 1.0);
    }
}

TEST(SetUp, ResetToANewRateChangesEveryCoefficientButTheDrives) {
    Processor p(44100.0);
    // A copy taken before the reset, so the coefficients can be compared pairwise afterwards.
    const Processor before = p;
    p.reset(96000.0);
    EXPECT_EQ(p.state().sampleRate, 96000.0);
    // Matches the drive coefficient the processor got when it was built at 44100. At 48000 it is
    // 0.0026145699, so the drive coefficient comes from the construction rate and reset does not
    // reconfigure it.
    expectRelative(Access::drive(p).coefficient, 0.0028454611256114593, 1e-12);
    EXPECT_EQ(Access::drive(p).coefficient, Access::drive(before).coefficient);
    EXPECT_NE(Access::inputGain(p).coefficient, Access::inputGain(before).coefficient);
    EXPECT_NE(Access::mix(p).coefficient, Access::mix(before).coefficient);
    for (int ch = 0; ch < 2; ++ch) {
        const Processor::ChannelState& a = Access::channel(before, ch);
        const Processor::ChannelState& b = Access::channel(p, ch);
        EXPECT_NE(a.loFiHighPassA.coefficient, b.loFiHighPassA.coefficient);
        EXPECT_NE(a.loFiLowPassB.coefficient, b.loFiLowPassB.coefficient);
        EXPECT_NE(a.loFiPeak.b0, b.loFiPeak.b0);
        EXPECT_NE(a.detectorShelf.a1, b.detectorShelf.a1);
        EXPECT_NE(a.bodyShelf.a2, b.bodyShelf.a2);
        EXPECT_NE(a.detector.attack, b.detector.attack);
        EXPECT_NE(a.detector.release, b.detector.release);
        EXPECT_NE(a.detector.holdSamples, b.detector.holdSamples);
    }
}

TEST(SetUp, BodyChangesKeepTheShelfHistoryWhileReconfigurationClearsIt) {
    Processor p(48000.0);
    holdInput(p, 0.3, 0.2, 500);
    const Processor::Biquad before = Access::channel(p, 1).bodyShelf;
    const double envelope = Access::channel(p, 1).detector.envelope;

    // Changing Body must recompute the shelf coefficients while keeping x1, y1 and y2. Otherwise
    // each Body move would restart the filter with a click of transient.
    p.setParameter(Parameter::Body, 0.2);
    const Processor::Biquad changed = Access::channel(p, 1).bodyShelf;
    // Built the way the processor is expected to build its body shelf: 320 Hz, Q 0.5, gain from
    // bodyDecibels.
    const Processor::Biquad fresh =
        Processor::makeLowShelf(320.0, 0.5, Processor::dbToLinear(Processor::bodyDecibels(0.2)), 48000.0);
    EXPECT_EQ(changed.b0, fresh.b0);
    EXPECT_EQ(changed.a2, fresh.a2);
    EXPECT_EQ(changed.x1, before.x1);
    EXPECT_EQ(changed.y2, before.y2);
    EXPECT_NE(changed.y1, 0.0);

    // With false, as called here, it clears filter history but keeps the detector envelope and
    // reapplies the current Body.
    Access::configureRateDependentState(p, false);
    const Processor::ChannelState& c = Access::channel(p, 1);
    EXPECT_EQ(c.bodyShelf.y1, 0.0);
    EXPECT_EQ(c.detectorShelf.x1, 0.0);
    EXPECT_EQ(c.bodyShelf.b0, fresh.b0);
    EXPECT_EQ(c.detector.envelope, envelope);
}

// ---------------------------------------------------------------------------------------------------------
// Parameters and switches

TEST(Parameters, SetParameterClampsStoresAndUpdatesTargets) {
    const struct {
        const char* name;
        Parameter which;
        double value;
        double driveTarget;
    } gains[] = {{"NaN", Parameter::Gain, kNaN, 1.0},
                 {"0", Parameter::Gain, 0.0, 1.0},
                 {"default", Parameter::Gain, 0.7868361902876972, 22.3872},
                 {"1", Parameter::Gain, 1.0, 63.0957}};
    for (const auto& c : gains) {
        SCOPED_TRACE(c.name);
        Processor p(48000.0);
        p.setParameter(c.which, c.value);
        EXPECT_EQ(p.parameters().gain, Processor::clampNormalized(c.value));
        expectRelative(Access::drive(p).target, c.driveTarget, 1e-5);
    }

    Processor p(48000.0);
    p.setParameter(Parameter::InputGain, 1.7);
    EXPECT_EQ(p.parameters().inputGain, 1.0);
    // 1.7 clamps to 1, which is +24 dB through the 13-decimal decibel factor, so the target is
    // compared exactly.
    EXPECT_EQ(Access::inputGain(p).target, std::exp(24.0 * 0.1151292546497));
    p.setParameter(Parameter::Mix, -3.0);
    EXPECT_EQ(p.parameters().mix, 0.0);
    EXPECT_EQ(Access::mix(p).target, 0.0);

    const Processor untouched = p;
    // 8 names no parameter. The whole internal state must stay unchanged.
    p.setParameter(static_cast<Parameter>(8), 0.3);
    EXPECT_EQ(Access::internals(p), Access::internals(untouched));
    EXPECT_EQ(p.parameters().slay, untouched.parameters().slay);

    const struct {
        double value;
        bool bypass;
    } bypasses[] = {{0.7, true}, {kNaN, false}, {0.5, true}, {0.4999, false}};
    for (const auto& c : bypasses) {
        p.setParameter(Parameter::Bypass, c.value);
        EXPECT_EQ(p.parameters().bypass, c.bypass) << c.value;
    }
}

TEST(Parameters, SwitchesLatchOnRisingEdges) {
    Processor p(48000.0);
    // 2000 silent frames run the initial lo-fi fade down to 0, so the steps below start from a
    // known fade.
    holdInput(p, 0.0, 0.0, 2000);
    ASSERT_EQ(p.state().loFiFade, 0);

    const struct {
        Parameter which;
        double value;
        std::int32_t loFiFade, moduleFade;
        bool loFiActive, moduleActive;
    } steps[] = {
        {Parameter::LoFi, 0.4999, 0, 3000, false, true}, {Parameter::LoFi, 0.5, 1, 3000, true, true},
        {Parameter::LoFi, 1.0, 1, 3000, true, true},     {Parameter::ModuleOn, 1.0, 1, 1, true, true},
        {Parameter::ModuleOn, 0.9, 1, 1, true, true},    {Parameter::ModuleOn, 0.2, 1, 1, true, false},
        {Parameter::ModuleOn, 0.6, 1, 1, true, true},    {Parameter::LoFi, 0.0, 1, 1, false, true},
    };
    for (const auto& s : steps) {
        p.setParameter(s.which, s.value);
        const Processor::StateSnapshot state = p.state();
        SCOPED_TRACE(testing::Message() << static_cast<int>(s.which) << " " << s.value);
        EXPECT_EQ(state.loFiFade, s.loFiFade);
        EXPECT_EQ(state.moduleFade, s.moduleFade);
        EXPECT_EQ(state.loFiActive, s.loFiActive);
        EXPECT_EQ(state.moduleActive, s.moduleActive);
    }
}

TEST(Parameters, SetParametersAppliesEachValueAndCopiesBypass) {
    Processor p(48000.0);
    kt514::Parameters wanted;
    wanted.gain = 0.5;
    wanted.body = 2.0;
    wanted.slay = kNaN;
    wanted.loFi = 0.5;
    wanted.mix = 0.25;
    wanted.inputGain = 0.9;
    wanted.meterMode = 1.0;
    wanted.bypass = true;
    // Each value goes through the same clamping as setParameter: body 2 → 1, slay NaN → 0,
    // meterMode 1 → mode 2.
    p.setParameters(wanted);
    const kt514::Parameters& stored = p.parameters();
    EXPECT_EQ(stored.gain, 0.5);
    EXPECT_EQ(stored.body, 1.0);
    EXPECT_EQ(stored.slay, 0.0);
    EXPECT_EQ(stored.mix, 0.25);
    EXPECT_TRUE(stored.bypass);
    EXPECT_EQ(p.meterMode(), 2);
    EXPECT_TRUE(p.state().loFiActive);
    EXPECT_EQ(p.state().moduleFade, 1); // the first on-request after construction restarts the fade
    // Body 1 is 0 dB, so the body shelf is flat, with b0 exactly 1, as in the unity-shelf test.
    EXPECT_EQ(Access::channel(p, 0).bodyShelf.b0, 1.0);
    EXPECT_EQ(Access::mix(p).target, 0.25);
}

// ---------------------------------------------------------------------------------------------------------
// The signal chain

TEST(Chain, FirstFramesOfANewProcessorAreAlmostTheDryInput) {
    Processor p(48000.0);
    const double left[3] = {0.5, 0.5, 0.5}, right[3] = {-0.25, -0.25, -0.25};
    double outLeft[3], outRight[3];
    p.processStereo(left, right, outLeft, outRight, 3);
    // Right is exactly −0.5 times left in every frame, so both channels see the same gains.
    const double expected[3][2] = {{0.4996728596119522, -0.2498364298059761},
                                   {0.4993459543869129, -0.24967297719345646},
                                   {0.49901933446331004, -0.24950966723165507}};
    for (int i = 0; i < 3; ++i) {
        expectRelative(outLeft[i], expected[i][0], 1e-12);
        expectRelative(outRight[i], expected[i][1], 1e-12);
    }
}

TEST(Chain, SettlesWithinOneSecondToTheLimitedLevel) {
    const struct {
        const char* name;
        double input, slay;
        double gainFactor, output;
    } cases[] = {
        {"full scale", 1.0, 1.0, 0.0630958, 0.866061},
        {"-40 dB stays below the threshold", 0.01, 1.0, 1.0, 0.181503},
        {"Slay 0 holds the gain factor at its floor", 1.0, 0.0, kFloor, 0.534045},
        {"Slay 0 in silence", 0.0, 0.0, kFloor, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Processor p(48000.0);
        p.setParameter(Parameter::Slay, c.slay);
        const std::array<double, 2> out = holdInput(p, c.input, c.input, 48000);
        expectRelative(out[0], c.output, 5e-6);
        EXPECT_EQ(out[1], out[0]);
        expectRelative(p.state().channelGain[0], c.gainFactor, 5e-6);
        EXPECT_EQ(p.state().channelGain[1], p.state().channelGain[0]);
        if (c.input == 1.0 && c.slay == 1.0)
            expectRelative(Access::channel(p, 0).detector.envelope, 0.501187, 5e-6);
    }
}

TEST(Chain, MixZeroPassesTheInputWhateverTheInputGain) {
    Processor p(48000.0);
    p.setParameter(Parameter::Mix, 0.0);
    p.setParameter(Parameter::InputGain, 1.0);
    // A full second lets the input gain settle at +24 dB first. Mix 0 must still give the dry
    // input bit for bit.
    holdInput(p, 1.0, 1.0, 48000);
    const std::array<double, 2> out = holdInput(p, 1.0, -1.0, 1);
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], -1.0);
}

// ---------------------------------------------------------------------------------------------------------
// Lo-fi stage

TEST(LoFi, ImpulseResponseOfAClearedChannel) {
    const std::vector<double> response = Access::loFiImpulseResponse(Processor(48000.0), 4);
    const double expected[4] = {0.14207417466629466, 0.2102400418538216, 0.21679429097522696, 0.1824873959257614};
    for (int i = 0; i < 4; ++i)
        expectRelative(response[static_cast<std::size_t>(i)], expected[i], 1e-12);
}

TEST(LoFi, BlocksDirectCurrent) {
    Processor p(48000.0);
    p.setParameter(Parameter::LoFi, 1.0);
    // A second of constant input lets the high-pass sections remove the direct current to below
    // 1e-12.
    const std::array<double, 2> out = holdInput(p, 1.0, 1.0, 48000);
    EXPECT_LT(std::fabs(out[0]), 1e-12);
    EXPECT_LT(std::fabs(out[1]), 1e-12);
}

TEST(LoFi, CrossFadeTakes2000Frames) {
    Processor p(48000.0);
    // Counting down from 2000 by one per frame: 1999 frames leave 1, and one more leaves 0, where
    // it stays.
    holdInput(p, 0.1, 0.1, 1999);
    EXPECT_EQ(p.state().loFiFade, 1);
    holdInput(p, 0.1, 0.1, 1);
    EXPECT_EQ(p.state().loFiFade, 0);
    holdInput(p, 0.1, 0.1, 10);
    EXPECT_EQ(p.state().loFiFade, 0);

    // Switching on restarts at 1, then counts up by one per frame: 1 + 1 + 1998 = 2000, where it
    // stops.
    p.setParameter(Parameter::LoFi, 1.0);
    EXPECT_EQ(p.state().loFiFade, 1);
    holdInput(p, 0.1, 0.1, 1);
    EXPECT_EQ(p.state().loFiFade, 2);
    holdInput(p, 0.1, 0.1, 1998);
    EXPECT_EQ(p.state().loFiFade, 2000);
    holdInput(p, 0.1, 0.1, 5);
    EXPECT_EQ(p.state().loFiFade, 2000);
}

// ---------------------------------------------------------------------------------------------------------
// Module switch

TEST(Module, SwitchingOffReachesTheUnprocessedMixAfter3000FramesThenFreezesTheSection) {
    Processor p(48000.0);
    // A full second settles the smoothers, so the unprocessed formula below uses fixed gains.
    holdInput(p, 0.2, -0.3, 48000);
    p.setParameter(Parameter::ModuleOn, 0.0);

    const std::vector<double> input = testSignal(3100, 7);
    std::vector<double> out(input.size());
    // After 2999 of the 3000 fade frames the fade is at 1. The next frame brings it to 0.
    p.processMono(input.data(), out.data(), 2999);
    EXPECT_EQ(p.state().moduleFade, 1);
    p.processMono(input.data() + 2999, out.data() + 2999, 1);
    EXPECT_EQ(p.state().moduleFade, 0);

    // The smoothers have settled, so the unprocessed mix is a fixed formula.
    const double g = p.state().inputGain, m = p.state().mix;
    const auto unprocessed = [&](double x) {
        // Input gain applied and flushed, blended with the dry input by the mix, then flushed
        // again.
        return Processor::flushSubnormal(Processor::flushSubnormal(x * g) * m + x * (1.0 - m));
    };
    // At frame 2998 the fade is still above 0, so some processed signal remains. From frame 2999
    // the output is exactly unprocessed.
    EXPECT_NE(out[2998], unprocessed(input[2998]));
    EXPECT_EQ(out[2999], unprocessed(input[2999]));

    // A copy, because the reference returned by Access::channel would follow later changes.
    const Processor::ChannelState frozen = Access::channel(p, 0);
    p.processMono(input.data() + 3000, out.data() + 3000, 100);
    for (std::size_t i = 3000; i < 3100; ++i)
        ASSERT_EQ(out[i], unprocessed(input[i])) << i;
    const Processor::ChannelState& after = Access::channel(p, 0);
    // While off, the module's detector, shelves and gain factor do not move.
    EXPECT_EQ(after.detector.envelope, frozen.detector.envelope);
    EXPECT_EQ(after.detectorShelf.y1, frozen.detectorShelf.y1);
    EXPECT_EQ(after.bodyShelf.y1, frozen.bodyShelf.y1);
    EXPECT_EQ(after.gainFactor, frozen.gainFactor);

    p.setParameter(Parameter::ModuleOn, 1.0);
    EXPECT_EQ(p.state().moduleFade, 1);
}

// ---------------------------------------------------------------------------------------------------------
// Metering

TEST(Meter, ReductionNeedleStartsAtInfinityAndFollowsTheGainFactor) {
    Processor p(48000.0);
    // Before any frame, the needle reports infinity.
    EXPECT_EQ(p.meterNeedle(), kInf);
    holdInput(p, 0.0, 0.0, 1);
    expectRelative(p.state().reductionMeter, 0.00010416124150780526, 1e-12);
    expectRelative(p.meterNeedle(), 3.9822938523475444, 1e-12);
    EXPECT_EQ(p.state().levelMeter, 0.0);
}

TEST(Meter, ModeFollowsTheMeterModeThresholds) {
    const struct {
        double value;
        int mode;
    } cases[] = {{0.0, 0}, {0.2499, 0}, {0.25, 1}, {0.7499, 1}, {0.75, 2}, {1.0, 2}};
    Processor p(48000.0);
    for (const auto& c : cases) {
        p.setParameter(Parameter::MeterMode, c.value);
        EXPECT_EQ(p.meterMode(), c.mode) << c.value;
    }
}

TEST(Meter, LevelFollowerAveragesStereoBeforeTheMagnitudeAndSeesOnlyChannelZeroInMono) {
    Processor stereo(48000.0);
    stereo.setParameter(Parameter::MeterMode, 0.0);
    // Stereo input is averaged before the magnitude is taken: 0.5 and −0.5 cancel to a level of 0.
    holdInput(stereo, 0.5, -0.5, 1);
    EXPECT_EQ(stereo.state().levelMeter, 0.0);
    EXPECT_EQ(stereo.meterNeedle(), 1.1111 - 2.0 * 0.0556);
    stereo.setParameter(Parameter::MeterMode, 1.0);
    EXPECT_EQ(stereo.meterNeedle(), 1.1111 - 2.0 * 0.0556);

    Processor mono(48000.0);
    mono.setParameter(Parameter::MeterMode, 0.0);
    const double in = 0.5;
    double out;
    mono.processMono(&in, &out, 1);
    // The input-gain smoother's first tick from 0 equals its coefficient, so the level follower
    // sees 0.5 times that coefficient.
    const double gained = 0.5 * Access::inputGain(mono).coefficient;
    const Processor::StateSnapshot s = mono.state();
    EXPECT_EQ(s.inputGain, Access::inputGain(mono).coefficient);
    Processor::MeterEnvelope expected;
    expected.configure(10.0, 200.0, 48000.0);
    expected.tick(gained);
    EXPECT_EQ(s.levelMeter, expected.value);
    // In mode 0 the reduction meter stays at 0.
    EXPECT_EQ(s.reductionMeter, 0.0);
}

// ---------------------------------------------------------------------------------------------------------
// Blocks

TEST(Blocks, BypassPassesEverySampleBitForBitAndMovesNothing) {
    // Covers −0, NaN, signalling NaN with its sign, −infinity and a subnormal. A bypass that did
    // arithmetic would change some of these bits.
    const double doubles[] = {0.5, -0.0, kNaN, -kInf, 1e-310, -std::numeric_limits<double>::signaling_NaN(), 3.0};
    const float floats[] = {0.5f, -0.0f, kNaNf, -kInff, 1e-40f, std::numeric_limits<float>::signaling_NaN(), 3.0f};
    constexpr std::size_t n = sizeof doubles / sizeof doubles[0];

    Processor p(48000.0);
    holdInput(p, 0.3, 0.1, 100);
    p.setBypass(true);
    // Taken after bypass is set, so only block processing is checked for leaving the state
    // unchanged.
    const std::vector<double> before = Access::internals(p);

    double dl[n], dr[n];
    p.processStereo(doubles, doubles, dl, dr, n);
    float fl[n], fr[n];
    p.processStereo(floats, floats, fl, fr, n);
    double dm[n];
    p.processMono(doubles, dm, n);
    float fm[n];
    p.processMono(floats, fm, n);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(bits(dl[i]), bits(doubles[i])) << i;
        EXPECT_EQ(bits(dr[i]), bits(doubles[i])) << i;
        EXPECT_EQ(bits(dm[i]), bits(doubles[i])) << i;
        EXPECT_EQ(bits(fl[i]), bits(floats[i])) << i;
        EXPECT_EQ(bits(fr[i]), bits(floats[i])) << i;
        EXPECT_EQ(bits(fm[i]), bits(floats[i])) << i;
    }
    EXPECT_EQ(Access::internals(p), before);
}

TEST(Blocks, NullBuffersOrZeroCountsChangeNothing) {
    Processor p(48000.0);
    holdInput(p, 0.3, 0.1, 100);
    const std::vector<double> before = Access::internals(p);
    double d[4] = {0.1, 0.2, 0.3, 0.4};
    float f[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // Any null buffer or a zero count is a no-op. The in-place buffers must keep their values too.
    p.processMono(static_cast<const double*>(nullptr), d, 4);
    p.processMono(d, static_cast<double*>(nullptr), 4);
    p.processMono(d, d, 0);
    p.processMono(static_cast<const float*>(nullptr), f, 4);
    p.processMono(f, static_cast<float*>(nullptr), 4);
    p.processMono(f, f, 0);
    p.processStereo(nullptr, d, d, d, 4);
    p.processStereo(d, nullptr, d, d, 4);
    p.processStereo(d, d, nullptr, d, 4);
    p.processStereo(d, d, d, nullptr, 4);
    p.processStereo(d, d, d, d, 0);
    p.processStereo(nullptr, f, f, f, 4);
    p.processStereo(f, f, f, nullptr, 4);
    p.processStereo(f, f, f, f, 0);
    EXPECT_EQ(Access::internals(p), before);
    EXPECT_EQ(d[0], 0.1);
    EXPECT_EQ(f[3], 0.4f);
}

template <typename Sample> void expectInPlaceEqualsSeparateBuffers() {
    const std::vector<double> source = testSignal(2000, 3);
    // Right is left reversed, so the two channels differ and a mixed-up buffer would show.
    const std::vector<Sample> left(source.begin(), source.end()), right(source.rbegin(), source.rend());
    Processor a(44100.0), b(44100.0);
    // Lo-fi on puts more filter state into play. a and b see identical calls, so they stay in step
    // through the mono pass too.
    a.setParameter(Parameter::LoFi, 1.0);
    b.setParameter(Parameter::LoFi, 1.0);

    std::vector<Sample> outLeft(left.size()), outRight(left.size());
    a.processStereo(left.data(), right.data(), outLeft.data(), outRight.data(), left.size());
    std::vector<Sample> inOutLeft = left, inOutRight = right;
    b.processStereo(inOutLeft.data(), inOutRight.data(), inOutLeft.data(), inOutRight.data(), left.size());
    EXPECT_EQ(inOutLeft, outLeft);
    EXPECT_EQ(inOutRight, outRight);

    a.processMono(left.data(), outLeft.data(), left.size());
    inOutLeft = left;
    b.processMono(inOutLeft.data(), inOutLeft.data(), left.size());
    EXPECT_EQ(inOutLeft, outLeft);
}

TEST(Blocks, InPlaceEqualsSeparateBuffers) {
    expectInPlaceEqualsSeparateBuffers<double>();
    expectInPlaceEqualsSeparateBuffers<float>();
}

TEST(Blocks, MonoLeavesChannelOneUntouched) {
    Processor p(48000.0);
    p.setParameter(Parameter::LoFi, 1.0);
    p.setParameter(Parameter::Slay, 0.0);
    holdInput(p, 0.4, -0.2, 300);
    const std::vector<double> input = testSignal(5000, 11);
    const Processor::ChannelState before = Access::channel(p, 1);

    std::vector<double> out(input.size());
    p.processMono(input.data(), out.data(), input.size());

    Processor::ChannelState channelOne = Access::channel(p, 1);
    EXPECT_EQ(std::memcmp(&channelOne, &before, sizeof before), 0);
    EXPECT_NE(Access::channel(p, 0).loFiPeak.y1, before.loFiPeak.y1);
}

TEST(Blocks, OutputDoesNotDependOnHowTheSignalIsSplit) {
    const std::vector<double> left = testSignal(20000, 1), right = testSignal(20000, 2);
    // The first split serves as the reference. Sizes such as 1, 65 and 127 cut blocks mid-way
    // through runs and fades.
    const std::vector<std::vector<std::size_t>> splits = {{20000}, {1}, {64}, {65, 1, 127, 3}, {512}, {1000, 7, 333}};
    std::array<std::vector<double>, 2> first;
    for (const std::vector<std::size_t>& sizes : splits) {
        SCOPED_TRACE(testing::Message() << "first block " << sizes[0]);
        Processor p(48000.0);
        // The first on-request restarts the module fade, so a fade crosses the block boundaries.
        p.setParameter(Parameter::ModuleOn, 1.0);
        const std::array<std::vector<double>, 2> out = processInBlocks(p, left, right, sizes);
        if (first[0].empty())
            first = out;
        else
            EXPECT_EQ(out, first);
    }
}

// The optimised block processing against the frame-by-frame reference, bit for bit, through parameter
// changes between blocks that start and stop the cross-fades at arbitrary points, for both sample types and
// channel counts, and for every build of the run code that this CPU can execute. The signal ends in a long
// silence, in which every filter, envelope and meter decays through the subnormal range.
template <typename Sample> void expectReferenceBehaviour(int channels, Access::InstructionSet set) {
    std::vector<double> left = testSignal(60000, 21), right = testSignal(60000, 22);
    // Extends the signal to 90000 frames, so the last 30000 are silence.
    left.resize(90000, 0.0);
    right.resize(90000, 0.0);
    Processor p(44100.0);
    // The instruction set is chosen before reset, and the reference is copied afterwards, so both
    // start from the same state at 48 kHz.
    Access::runOn(p, set);
    p.reset(48000.0);
    Processor reference = p;

    const struct {
        Parameter which;
        double value;
    } changes[] = {
        {Parameter::Slay, 0.5},      {Parameter::LoFi, 1.0},      {Parameter::Gain, 1.0},
        {Parameter::ModuleOn, 0.0},  {Parameter::MeterMode, 0.0}, {Parameter::Mix, 0.6},
        {Parameter::LoFi, 0.0},      {Parameter::ModuleOn, 1.0},  {Parameter::Body, 0.1},
        {Parameter::Slay, 0.0},      {Parameter::Bypass, 1.0},    {Parameter::Bypass, 0.0},
        {Parameter::MeterMode, 1.0}, {Parameter::InputGain, 0.5}, {Parameter::ModuleOn, 0.0},
        {Parameter::LoFi, 1.0},      {Parameter::Slay, 0.9},      {Parameter::ModuleOn, 1.0},
    };
    // Changes and sizes share the index k, but 18 changes against 12 sizes shift their pairing on
    // each pass. 1 and 2999 sit against the fade lengths.
    const std::size_t sizes[] = {700, 1, 2999, 64, 513, 37, 1500, 2000, 128, 5, 4000, 300};

    std::size_t done = 0, k = 0;
    while (done < left.size()) {
        const auto& change = changes[k % (sizeof changes / sizeof changes[0])];
        p.setParameter(change.which, change.value);
        reference.setParameter(change.which, change.value);
        const std::size_t n = std::min(sizes[k % (sizeof sizes / sizeof sizes[0])], left.size() - done);
        ++k;

        std::vector<Sample> inLeft(left.begin() + done, left.begin() + done + n);
        std::vector<Sample> inRight(right.begin() + done, right.begin() + done + n);
        std::vector<Sample> outLeft(n), outRight(n);
        if (channels == 1)
            p.processMono(inLeft.data(), outLeft.data(), n);
        else
            p.processStereo(inLeft.data(), inRight.data(), outLeft.data(), outRight.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            // Advances the reference by one frame. Mono passes 0 for the unused right input.
            const auto expected =
                Access::referenceFrame(reference, static_cast<double>(inLeft[i]),
                                       channels == 2 ? static_cast<double>(inRight[i]) : 0.0, channels);
            // Compared after conversion to Sample, so 32-bit outputs must round exactly like the
            // reference's double result.
            ASSERT_EQ(bits(outLeft[i]), bits(static_cast<Sample>(expected[0]))) << "frame " << done + i;
            if (channels == 2) {
                ASSERT_EQ(bits(outRight[i]), bits(static_cast<Sample>(expected[1]))) << "frame " << done + i;
            }
        }
        // The whole internal state must match after every block, not only the outputs.
        ASSERT_EQ(Access::internals(p), Access::internals(reference)) << "after frame " << done + n;
        done += n;
    }
}

// The floating-point control word's modes for the thread while the blocks run: as programs start; with the CPU
// flushing subnormal results to zero, with and without treating subnormal operands as zero, as audio hosts run; and
// with subnormal operands treated as zero alone (on ARM one bit does both, so there are two modes).
class FloatingPointModes {
public:
#if defined(__x86_64__)
    // MXCSR's bits.
    static constexpr unsigned kFlushToZero = 0x8000, kDenormalsAreZero = 0x0040;
    // None, both bits, flush to zero alone, denormals are zero alone.
    static constexpr unsigned kAll[] = {0u, kFlushToZero | kDenormalsAreZero, kFlushToZero, kDenormalsAreZero};
#else
    // FPCR's FZ bit flushes subnormal operands and results alike: there is no separate denormals-are-zero.
    static constexpr unsigned kFlushToZero = 1u << 24, kDenormalsAreZero = 0;
    static constexpr unsigned kAll[] = {0u, kFlushToZero};
#endif

    // Clears both bits before setting the requested ones, so modes left by an enclosing scope do
    // not leak in. The destructor restores the whole saved word.
    explicit FloatingPointModes(unsigned modes) : saved_(read()) {
        write((saved_ & ~(kFlushToZero | kDenormalsAreZero)) | modes);
    }
    ~FloatingPointModes() {
        write(saved_);
    }
    // Not copyable, so the saved word is restored exactly once.
    FloatingPointModes(const FloatingPointModes&) = delete;
    FloatingPointModes& operator=(const FloatingPointModes&) = delete;

private:
#if defined(__x86_64__)
    static unsigned read() {
        return _mm_getcsr();
    }
    static void write(unsigned word) {
        _mm_setcsr(word);
    }
#else
    static unsigned read() {
        return __builtin_aarch64_get_fpcr();
    }
    static void write(unsigned word) {
        __builtin_aarch64_set_fpcr(word);
    }
#endif

    unsigned saved_;
};

TEST(Blocks, MatchTheFrameByFrameChainBitForBit) {
    // Every mode, every instruction set this CPU can run and both channel counts, each for doubles
    // and floats.
    for (unsigned modes : FloatingPointModes::kAll) {
        const FloatingPointModes running(modes);
        for (Access::InstructionSet set : Access::runnableInstructionSets(Processor(48000.0))) {
            for (int channels : {1, 2}) {
                SCOPED_TRACE(testing::Message() << channels << " channels, instruction set " << static_cast<int>(set)
                                                << ", control word modes " << std::hex << modes);
                expectReferenceBehaviour<double>(channels, set);
                expectReferenceBehaviour<float>(channels, set);
            }
        }
    }
}

// Random sessions against the frame-by-frame chain, in orders no hand-written test uses: any parameter set to any
// value (NaN and out-of-range included), bypass, resets to any rate, and blocks of any length (many near the runs'
// and the fades' lengths), mono or stereo, 64- or 32-bit, in place or not, under any of the floating-point modes,
// of signals from silence and subnormals to clamped and non-finite samples. Every output and every internal value
// must match bit for bit after each block. Local soak runs: VARNTESK_PROCESSOR_RANDOM_SECONDS=600 runs seeds until
// the time is up; VARNTESK_PROCESSOR_RANDOM_SEEDS=5000-9000 (or one seed) runs exactly those.
class RandomSession {
public:
    // random_ is declared before processor_, so it is seeded before it picks the rate. reference_
    // is then overwritten with a copy, so both start identical.
    RandomSession(std::uint64_t seed, Access::InstructionSet set)
        : random_(seed), processor_(random_.pick(kRates)), reference_(48000.0) {
        Access::runOn(processor_, set);
        reference_ = processor_;
        channels_ = random_.between(1, 2);
    }

    // Runs `steps` steps; the first mismatch, with the steps that led to it, or nothing.
    std::optional<std::string> run(int steps) {
        for (int step = 0; step < steps; ++step) {
            // Out of 20: 7 parameter changes, 1 reset, 12 blocks.
            const int kind = random_.below(20);
            if (kind < 7) {
                const auto& parameter = random_.pick(kParameters);
                const double value = randomValue();
                log(std::string("set ") + parameter.name + " to " + std::to_string(value));
                processor_.setParameter(parameter.which, value);
                reference_.setParameter(parameter.which, value);
            } else if (kind < 8) {
                const double rate = random_.pick(kResetRates);
                log("reset to " + std::to_string(rate));
                processor_.reset(rate);
                reference_.reset(rate);
            } else {
                if (random_.chance(0.05))
                    channels_ = 3 - channels_;
                const bool matches =
                    random_.chance(0.5) ? processBlock<double>(blockLength()) : processBlock<float>(blockLength());
                // The first mismatch ends the session, carrying the step log.
                if (!matches)
                    return failure_;
            }
        }
        return std::nullopt;
    }

private:
    static constexpr double kRates[] = {44100.0, 48000.0, 96000.0, 22050.0, 8000.0, 192000.0};
    // 0, −1 and NaN are invalid rates, which reset keeps the old rate for.
    static constexpr double kResetRates[] = {44100.0, 48000.0, 88200.0, 11025.0, 0.0, -1.0, kNaN, 1000.0};
    // Module On twice as often as the others: its fades are where runs are cut.
    static constexpr struct {
        Parameter which;
        const char* name;
    } kParameters[] = {{Parameter::Gain, "Gain"},
                       {Parameter::Body, "Body"},
                       {Parameter::Slay, "Slay"},
                       {Parameter::LoFi, "LoFi"},
                       {Parameter::ModuleOn, "Module On"},
                       {Parameter::ModuleOn, "Module On"},
                       {Parameter::Mix, "Mix"},
                       {Parameter::InputGain, "Input Gain"},
                       {Parameter::MeterMode, "Meter Mode"},
                       {Parameter::Bypass, "Bypass"}};

    double randomValue() {
        // Covers the 0.5 switch threshold from both sides, the 0.25 and 0.75 meter thresholds,
        // out-of-range values, non-finite values and a subnormal.
        const double special[] = {0.0, 1.0, 0.5, 0.4999999, 0.25, 0.75, -1.0, 2.0, kNaN, kInf, -kInf, 1e-310};
        return random_.chance(0.5) ? random_.unit() : random_.pick(special);
    }

    // Lengths around a run of 64 or 128 frames and the two fades are the likeliest to meet an edge.
    int blockLength() {
        // The ranges sit around 64 and 128 frames, 256, 512, and the 2000- and 3000-frame fades. 0
        // to 8 allows empty blocks.
        constexpr int kRanges[][2] = {{0, 8},     {60, 70},     {120, 136},   {250, 260},
                                      {505, 520}, {1990, 2010}, {2990, 3010}, {1, 4000}};
        const auto& range = random_.pick(kRanges);
        return random_.between(range[0], range[1]);
    }

    double sample(int kind, int frame, double level) {
        // Kinds: silence, sine plus noise, constant, an impulse every 97 frames, subnormal noise,
        // and noise with 10% odd values.
        switch (kind) {
        case 0:
            return 0.0;
        case 1:
            return level * (0.7 * std::sin(frame * 0.021) + 0.3 * (2.0 * random_.unit() - 1.0));
        case 2:
            return level;
        case 3:
            return frame % 97 == 0 ? level : 0.0;
        case 4:
            return 1e-310 * (2.0 * random_.unit() - 1.0);
        default: {
            // 1e200 and −1e120 exceed the ±1e100 input clamp, and 3.0e38 sits near the float
            // limit.
            const double odd[] = {kNaN, kInf, -kInf, 1e200, -1e120, 3.0e38, -0.0, 0.5};
            return random_.chance(0.1) ? random_.pick(odd) : level * (2.0 * random_.unit() - 1.0);
        }
        }
    }

    template <typename Sample> bool processBlock(int n) {
        const int kind = random_.below(6);
        // Levels from 0 to −149 dB in 1 dB steps.
        const double level = std::pow(10.0, -static_cast<double>(random_.below(150)) / 20.0);
        const bool inPlace = random_.chance(0.3);
        const unsigned modes = random_.pick(FloatingPointModes::kAll);
        log("block of " + std::to_string(n) + (sizeof(Sample) == 8 ? " doubles, " : " floats, ") +
            (channels_ == 1 ? "mono, " : "stereo, ") + "signal " + std::to_string(kind) + " at " +
            std::to_string(level) + (inPlace ? ", in place" : "") +
            (modes & FloatingPointModes::kFlushToZero ? ", flush to zero" : "") +
            (modes & FloatingPointModes::kDenormalsAreZero ? ", denormals are zero" : ""));

        std::vector<Sample> in[2], out[2];
        // Both channels are filled even in mono; only in[0] is then used.
        for (auto& channel : in) {
            channel.resize(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                channel[static_cast<std::size_t>(i)] = static_cast<Sample>(sample(kind, i, level));
        }
        for (int ch = 0; ch < 2; ++ch)
            out[ch] = inPlace ? in[ch] : std::vector<Sample>(static_cast<std::size_t>(n));
        // Lives until the function returns, so the reference frames below are computed under the
        // same modes.
        const FloatingPointModes running(modes);
        const std::size_t count = static_cast<std::size_t>(n);
        // Read before processing, because a bypassed block copies its input and is not bounded.
        const bool bypassed = processor_.parameters().bypass;
        // In place, the processor reads from the out buffers, which start as copies of the inputs.
        const Sample* left = inPlace ? out[0].data() : in[0].data();
        const Sample* right = inPlace ? out[1].data() : in[1].data();
        if (channels_ == 1)
            processor_.processMono(left, out[0].data(), count);
        else
            processor_.processStereo(left, right, out[0].data(), out[1].data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto expected =
                Access::referenceFrame(reference_, static_cast<double>(in[0][i]),
                                       channels_ == 2 ? static_cast<double>(in[1][i]) : 0.0, channels_);
            for (int ch = 0; ch < channels_; ++ch) {
                // 32-bit outputs are bounded to the float range, so that none overflows to infinity; bypass copies.
                constexpr double kLargest = std::numeric_limits<float>::max();
                const double bounded =
                    sizeof(Sample) == 4 && !bypassed ? std::clamp(expected[ch], -kLargest, kLargest) : expected[ch];
                if (bits(out[ch][i]) != bits(static_cast<Sample>(bounded))) {
                    fail("channel " + std::to_string(ch) + " of frame " + std::to_string(i) + " is " +
                         std::to_string(out[ch][i]) + ", the chain gives " + std::to_string(expected[ch]));
                    return false;
                }
            }
        }
        // Catches state divergence that has not yet reached an output.
        if (Access::internals(processor_) != Access::internals(reference_)) {
            fail("the internal values differ after the block");
            return false;
        }
        return true;
    }

    // Every step since the session began is kept, so a failure can list how it was reached.
    void log(std::string step) { steps_.push_back(std::move(step)); }
    void fail(const std::string& what) {
        std::string message = what + "; steps:";
        for (std::size_t i = 0; i < steps_.size(); ++i)
            message += "\n  " + std::to_string(i + 1) + ". " + steps_[i];
        failure_ = message;
    }

    norvel::test::Random random_;
    Processor processor_;
    Processor reference_;
    int channels_ = 2;
    std::vector<std::string> steps_;
    std::string failure_;
};

TEST(Blocks, RandomSessionsMatchTheFrameByFrameChain) {
    const norvel::test::Plan plan =
        norvel::test::planFromEnvironment(100, "VARNTESK_PROCESSOR_RANDOM_SEEDS", "VARNTESK_PROCESSOR_RANDOM_SECONDS");
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const std::vector<Access::InstructionSet> sets = Access::runnableInstructionSets(Processor(48000.0));
    std::uint64_t sessions = 0;
    // Stops at the last seed, or once the time runs out when a time budget is set (seconds ≤ 0
    // means none).
    for (std::uint64_t seed = plan.first; seed <= plan.last && (plan.seconds <= 0 || elapsed() < plan.seconds);
         ++seed, ++sessions) {
        for (Access::InstructionSet set : sets) {
            // A fresh session per instruction set with the same seed replays the same random steps
            // on each build.
            if (const auto failure = RandomSession(seed, set).run(40))
                FAIL() << "seed " << seed << ", instruction set " << static_cast<int>(set)
                       << " (rerun with VARNTESK_PROCESSOR_RANDOM_SEEDS=" << seed << "): " << *failure;
        }
    }
    if (plan.seconds > 0)
        std::cout << "random processor sessions: " << sessions << " seeds in " << elapsed() << " s\n";
}

// ---------------------------------------------------------------------------------------------------------
// Sample rates

// Rates far from audio rates, down to where the presence peak no longer fits below the Nyquist frequency:
// full-scale noise at +24 dB input gain through every stage gives bounded output, and silence afterwards
// lets every filter ring down to nothing, so no section is unstable.
TEST(SampleRates, EveryRateFromOneKilohertzUpIsStable) {
    std::vector<double> rates = {1000.0, 1234.568, 1234567.8, 1600000.0};
    // Steps by a factor of 1.37 from 1 kHz to below 1.6 MHz, plus the listed rates.
    for (double rate = 1000.0; rate < 1.6e6; rate *= 1.37)
        rates.push_back(rate);
    for (double rate : rates) {
        SCOPED_TRACE(rate);
        Processor p(rate);
        p.setParameter(Parameter::InputGain, 1.0);
        p.setParameter(Parameter::LoFi, 1.0);
        p.setParameter(Parameter::Gain, 1.0);
        p.setParameter(Parameter::Slay, 0.5);
        // At least 4000 frames, or 50 ms of the rate.
        const std::size_t frames = std::max<std::size_t>(4000, static_cast<std::size_t>(rate / 20.0));
        std::vector<double> left = testSignal(frames, 41), right = testSignal(frames, 42);
        double loudest = 0.0;
        for (std::size_t i = 0; i < frames; ++i) {
            // Left becomes a full-scale square wave, and right is scaled up to about 1000, beyond
            // full scale.
            left[i] = left[i] < 0.0 ? -1.0 : 1.0;
            right[i] *= 1e3;
        }
        p.processStereo(left.data(), right.data(), left.data(), right.data(), frames);
        for (std::size_t i = 0; i < frames; ++i) {
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
            loudest = std::max(loudest, std::max(std::fabs(left[i]), std::fabs(right[i]) / 1e3));
        }
        const std::array<double, 2> out = holdInput(p, 0.0, 0.0, static_cast<int>(frames));
        // A silence as long as the noise must let every section ring down to below 1e-9 in total.
        EXPECT_LT(std::fabs(out[0]) + std::fabs(out[1]), 1e-9);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Unusable input samples

TEST(InputSamples, NonFiniteOnesAreHeardAsSilenceAndNeverReachTheState) {
    std::vector<double> left = testSignal(6000, 5), right = testSignal(6000, 6);
    std::vector<double> silencedLeft = left, silencedRight = right;
    const struct {
        std::size_t index;
        double value;
        bool leftChannel;
    } poison[] = {{10, kNaN, true}, {11, kInf, true}, {500, -kInf, false}, {2500, kNaN, false}, {4000, kNaN, true}};
    for (const auto& x : poison) {
        (x.leftChannel ? left : right)[x.index] = x.value;
        (x.leftChannel ? silencedLeft : silencedRight)[x.index] = 0.0;
    }

    for (const double slay : {1.0, 0.3}) {
        SCOPED_TRACE(testing::Message() << "Slay " << slay);
        Processor poisoned(48000.0), clean(48000.0);
        for (Processor* p : {&poisoned, &clean}) {
            p->setParameter(Parameter::Slay, slay);
            p->setParameter(Parameter::LoFi, 1.0);
            p->setParameter(Parameter::Mix, 0.7);
            p->setParameter(Parameter::MeterMode, 0.0);
        }
        const std::array<std::vector<double>, 2> out = processInBlocks(poisoned, left, right, {256});
        // Equal outputs mean each non-finite sample was heard as exactly 0.
        EXPECT_EQ(out, processInBlocks(clean, silencedLeft, silencedRight, {256}));
        for (std::size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE(std::isfinite(out[0][i]) && std::isfinite(out[1][i])) << i;
        // The whole internal state must match too, so no non-finite value got in.
        EXPECT_EQ(Access::internals(poisoned), Access::internals(clean));
        EXPECT_TRUE(std::isfinite(poisoned.meterNeedle()));

        // The 32-bit mono path is checked separately, after the stereo session.
        float monoIn[3] = {0.25f, kNaNf, 0.25f}, monoOut[3];
        poisoned.processMono(monoIn, monoOut, 3);
        for (float x : monoOut)
            EXPECT_TRUE(std::isfinite(x));
    }
}

TEST(InputSamples, HugeFiniteOnesAreClampedSoNothingOverflows) {
    constexpr double kMax = std::numeric_limits<double>::max();
    const struct {
        double value, heard;
    } cases[] = {{kMax, 1e100}, {-kMax, -1e100}, {5e307, 1e100}, {-1e101, -1e100}, {1e100, 1e100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<double> left = testSignal(3000, 4), right = testSignal(3000, 5);
        std::vector<double> heardLeft = left, heardRight = right;
        for (std::size_t i : {100, 101, 1700}) {
            // Right is poisoned one frame after left, so the two channels see different frames.
            left[i] = right[i + 1] = c.value;
            heardLeft[i] = heardRight[i + 1] = c.heard;
        }
        Processor loud(48000.0), clamped(48000.0);
        for (Processor* p : {&loud, &clamped}) {
            p->setParameter(Parameter::InputGain, 1.0);
            p->setParameter(Parameter::Gain, 1.0);
            p->setParameter(Parameter::LoFi, 1.0);
            p->setParameter(Parameter::Mix, 0.5);
        }
        const std::array<std::vector<double>, 2> out = processInBlocks(loud, left, right, {512});
        EXPECT_EQ(out, processInBlocks(clamped, heardLeft, heardRight, {512}));
        for (std::size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE(std::isfinite(out[0][i]) && std::isfinite(out[1][i])) << i;
    }
}

// Float outputs stay finite whatever the chain's gains and history do to samples near the float limit.
TEST(InputSamples, FloatOutputsNeverOverflow) {
    constexpr float kMaxFloat = std::numeric_limits<float>::max();
    const std::vector<double> signal = testSignal(4000, 12);
    std::vector<float> near(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        near[i] = static_cast<float>(signal[i] * 3.4e38);
    near[100] = kMaxFloat;
    near[101] = -kMaxFloat;

    const struct {
        const char* name;
        Parameter which;
        double value;
    } settings[] = {{"module off", Parameter::ModuleOn, 0.0},
                    {"lo-fi on", Parameter::LoFi, 1.0},
                    {"mix at half", Parameter::Mix, 0.5},
                    {"defaults", Parameter::MeterMode, 0.5}};
    for (const auto& s : settings) {
        SCOPED_TRACE(s.name);
        Processor pure(48000.0), afterDoubles(48000.0);
        for (Processor* p : {&pure, &afterDoubles}) {
            p->setParameter(Parameter::InputGain, 1.0);
            p->setParameter(s.which, s.value);
        }
        // A pure 32-bit session at +24 dB input gain.
        std::vector<float> left = near, right(near.rbegin(), near.rend());
        pure.processStereo(left.data(), right.data(), left.data(), right.data(), left.size());
        std::vector<float> mono = near;
        pure.processMono(mono.data(), mono.data(), mono.size());

        // 64-bit blocks at the input clamp, then a plain 32-bit sine.
        std::vector<double> huge(3000);
        for (std::size_t i = 0; i < huge.size(); ++i)
            huge[i] = i % 3 == 0 ? 1e100 : -1e100;
        // Leaves the history full of values from the 1e100 clamp before 32-bit processing resumes.
        afterDoubles.processStereo(huge.data(), huge.data(), huge.data(), huge.data(), huge.size());
        std::vector<float> sine(2000);
        for (std::size_t i = 0; i < sine.size(); ++i)
            sine[i] = static_cast<float>(0.5 * std::sin(0.01 * static_cast<double>(i)));
        std::vector<float> sineLeft = sine, sineRight = sine;
        afterDoubles.processStereo(sineLeft.data(), sineRight.data(), sineLeft.data(), sineRight.data(), sine.size());

        for (const std::vector<float>* out : {&left, &right, &mono, &sineLeft, &sineRight})
            for (std::size_t i = 0; i < out->size(); ++i)
                ASSERT_TRUE(std::isfinite((*out)[i])) << i;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Real time

TEST(RealTime, ProcessingAndSettersDoNotAllocate) {
    Processor p(48000.0);
    const std::vector<double> left = testSignal(4096, 8), right = testSignal(4096, 9);
    const std::vector<float> leftFloat(left.begin(), left.end()), rightFloat(right.begin(), right.end());
    std::vector<double> outLeft(left.size()), outRight(left.size());
    std::vector<float> outLeftFloat(left.size()), outRightFloat(left.size());
    kt514::Parameters parameters;
    parameters.loFi = 1.0;
    parameters.slay = 0.4;

    // All buffers are built before the scope, so only the processor's own calls are counted.
    std::size_t allocations = 0;
    {
        norvel::test::AllocationScope scope;
        p.setParameters(parameters);
        p.processStereo(left.data(), right.data(), outLeft.data(), outRight.data(), left.size());
        p.setParameter(Parameter::ModuleOn, 0.0);
        p.processStereo(leftFloat.data(), rightFloat.data(), outLeftFloat.data(), outRightFloat.data(), left.size());
        p.setParameter(Parameter::ModuleOn, 1.0);
        p.processMono(left.data(), outLeft.data(), left.size());
        p.processMono(leftFloat.data(), outLeftFloat.data(), left.size());
        p.setBypass(true);
        p.processStereo(left.data(), right.data(), outLeft.data(), outRight.data(), left.size());
        // volatile keeps these calls from being optimised away.
        volatile double needle = p.meterNeedle();
        volatile int mode = p.meterMode();
        const Processor::StateSnapshot snapshot = p.state();
        (void)needle;
        (void)mode;
        (void)snapshot;
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0u);

    // The counter is linked in and counts (a direct call, which unlike a new-expression cannot be elided).
    norvel::test::AllocationScope scope;
    ::operator delete(::operator new(16));
    // Without this check, a zero count above could come from a counter that never counts.
    EXPECT_EQ(scope.count(), 1u);
}

} // namespace
