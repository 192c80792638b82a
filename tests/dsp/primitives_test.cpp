// Value mappings and the filter and envelope building blocks.

#include "dsp/processor.h"
#include "support/non_finite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kt514::Processor;

// The bound scales with |expected|, so an expected zero would allow no error at all.
void expectRelative(double actual, double expected, double tolerance = 1e-12) {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * tolerance) << "expected " << expected;
}

// One row of the table: a static Processor mapping, the input it is given and the value it must
// return.
struct MappingCase {
    const char* name;
    double (*function)(double);
    double input;
    double expected;
};

TEST(Mappings, GiveTheirValuesAndClampOutOfRangeInputs) {
    // The cases include NaN, infinities and values outside [0, 1], so the table also pins each
    // mapping's fallback, for example bodyDecibels(NaN) = -10 and slayBias(NaN) = 1.
    const MappingCase cases[] = {
        {"clampNormalized", Processor::clampNormalized, kNaN, 0.0},
        {"clampNormalized", Processor::clampNormalized, -kInf, 0.0},
        {"clampNormalized", Processor::clampNormalized, -0.1, 0.0},
        {"clampNormalized", Processor::clampNormalized, 0.25, 0.25},
        {"clampNormalized", Processor::clampNormalized, kInf, 1.0},
        {"dbToLinear", Processor::dbToLinear, 0.0, 1.0},
        {"gainDecibels", Processor::gainDecibels, 0.7868361902876972, 26.999995582531433},
        {"gainDecibels", Processor::gainDecibels, 2.0, 36.0},
        {"gainDecibels", Processor::gainDecibels, kNaN, 0.0},
        {"inputDecibels", Processor::inputDecibels, 0.8, 0.0},
        {"inputDecibels", Processor::inputDecibels, kNaN, -96.0},
        {"inputDecibels", Processor::inputDecibels, 5.0, 24.0},
        {"bodyDecibels", Processor::bodyDecibels, 0.8250095620788229, -1.7499043792117703},
        {"bodyDecibels", Processor::bodyDecibels, kNaN, -10.0},
        {"bodyDecibels", Processor::bodyDecibels, 1.0, 0.0},
        {"slayBias", Processor::slayBias, 1.0, 0.0},
        {"slayBias", Processor::slayBias, 0.0, 1.0},
        {"slayBias", Processor::slayBias, 0.5, 0.017930061937484698},
        {"slayBias", Processor::slayBias, kNaN, 1.0},
    };
    for (const MappingCase& c : cases) {
        // Names the function and input in any failure message, because the loop body is shared by
        // every case.
        SCOPED_TRACE(testing::Message() << c.name << "(" << c.input << ")");
        const double actual = c.function(c.input);
        // Zero results are compared exactly, since expectRelative would allow no slack there
        // anyway. EXPECT_EQ also accepts -0.0 here.
        if (c.expected == 0.0)
            EXPECT_EQ(actual, 0.0);
        else
            expectRelative(actual, c.expected);
    }
    // The decibel factor is the 13-decimal literal, so 20 dB is not exactly 10.
    EXPECT_EQ(Processor::dbToLinear(20.0), std::exp(20.0 * 0.1151292546497));
}

// Subnormals become +0, even negative ones. -0, NaN, infinity and the smallest normal pass through
// unchanged.
TEST(FlushSubnormal, ZeroesOnlyNonZeroSubnormals) {
    // 2^-1022, the smallest normal double; 1e-310 lies below it and so is subnormal.
    constexpr double kSmallestNormal = 2.2250738585072014e-308;
    EXPECT_EQ(Processor::flushSubnormal(1e-310), 0.0);
    EXPECT_FALSE(std::signbit(Processor::flushSubnormal(-1e-310)));
    EXPECT_EQ(Processor::flushSubnormal(-kSmallestNormal), -kSmallestNormal);
    EXPECT_TRUE(std::signbit(Processor::flushSubnormal(-0.0)));
    EXPECT_TRUE(std::isnan(Processor::flushSubnormal(kNaN)));
    EXPECT_EQ(Processor::flushSubnormal(-kInf), -kInf);
    EXPECT_EQ(Processor::flushSubnormal(0.5), 0.5);
}

TEST(Saturate, IsOddPeaksAtTwoAndFallsBackBeyond) {
    const struct {
        double x, expected;
    } cases[] = {{0.0, 0.0}, {2.0, 1.0}, {-2.0, -1.0}, {4.0, 0.8}, {-4.0, -0.8}, {10.0, 10.0 / 26.0}};
    for (const auto& c : cases)
        EXPECT_EQ(Processor::saturate(c.x), c.expected) << c.x;
}

TEST(OnePoleAndLowPass, ConfigureAndGlide) {
    Processor::OnePole smoother;
    smoother.configure(5.0, 48000.0);
    expectRelative(smoother.coefficient, 0.0006542843320946901);
    smoother.target = 2.0;
    // Starting from 0, the first tick moves by one coefficient's share of the distance to the
    // target: 2 × coefficient.
    EXPECT_EQ(smoother.tick(), 2.0 * smoother.coefficient);
    // clear zeroes the value but keeps the target, so the glide restarts from 0 toward 2.
    smoother.clear();
    EXPECT_EQ(smoother.value, 0.0);
    EXPECT_EQ(smoother.target, 2.0);

    Processor::LowPass lowPass;
    // This coefficient is the same value the processor's lo-fi high-pass sections get at 48 kHz.
    lowPass.configure(880.0, 48000.0);
    expectRelative(lowPass.coefficient, 0.10880474190440392);
    const double first = lowPass.tick(1.0);
    EXPECT_EQ(first, lowPass.coefficient);
    // One-pole recursion: the output keeps (1 − c) of the previous output and adds c times the
    // input.
    EXPECT_EQ(lowPass.tick(1.0), (1.0 - lowPass.coefficient) * first + lowPass.coefficient);
}

struct SectionCase {
    const char* name;
    // A section built by a factory, with the coefficients it must have.
    Processor::Biquad section;
    double b0, b1, b2, a1, a2;
};

TEST(Biquad, FactoriesGiveTheCookbookCoefficients) {
    const SectionCase cases[] = {
        {"peak 3500 Hz", Processor::makePeak(3500.0, 0.6, 1.7783, 48000.0), 1.168533315992349, -1.4053272968809927,
         0.3983860827167627, -1.4053272968809927, 0.5669193987091118},
        {"low shelf 120 Hz", Processor::makeLowShelf(120.0, 0.5, 0.501187, 48000.0), 0.9946052605151715,
         -1.9630919785601024, 0.9686581876439396, -1.9630066498653331, 0.9633487768538801},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectRelative(c.section.b0, c.b0);
        expectRelative(c.section.b1, c.b1);
        expectRelative(c.section.b2, c.b2);
        expectRelative(c.section.a1, c.a1);
        expectRelative(c.section.a2, c.a2);
        // Factories return sections with no history.
        EXPECT_EQ(c.section.x1, 0.0);
        EXPECT_EQ(c.section.y2, 0.0);
    }

    // A shelf with gain 1.0 is flat: b0 is 1 and the numerator equals the denominator, so its
    // output equals its input.
    const Processor::Biquad unity = Processor::makeLowShelf(320.0, 0.5, 1.0, 44100.0);
    EXPECT_EQ(unity.b0, 1.0);
    EXPECT_EQ(unity.b1, unity.a1);
    EXPECT_EQ(unity.b2, unity.a2);
}

TEST(Biquad, DefaultPassesAndClearedSectionStartsItsImpulseResponseWithB0) {
    Processor::Biquad passThrough;
    for (double x : {0.3, -1.0, 7.5})
        EXPECT_EQ(passThrough.tick(x), x);

    Processor::Biquad section = Processor::makePeak(3500.0, 0.6, 1.7783, 48000.0);
    section.tick(0.7);
    section.tick(-0.2);
    // Drops the history left by the two earlier ticks. The impulse response then starts again with
    // b0, then b1 − a1·b0.
    section.clear();
    EXPECT_EQ(section.tick(1.0), section.b0);
    EXPECT_EQ(section.tick(0.0), section.b1 - section.a1 * section.b0);
}

TEST(PeakHoldEnvelope, AttacksHoldsThenReleases) {
    Processor::PeakHoldEnvelope detector;
    detector.configure(48000.0);
    // 630 / 48000 is 13.125 ms. At 44.1 kHz the same time is 578.8 frames, consistent with the 579
    // checked below.
    EXPECT_EQ(detector.holdSamples, 630);
    // From zero, a full-scale tick raises the envelope by exactly attack and starts the hold
    // counter at holdSamples.
    detector.tick(1.0);
    expectRelative(detector.envelope, 0.11594650270844509);
    EXPECT_EQ(detector.envelope, detector.attack);
    EXPECT_EQ(detector.holdCounter, 630);

    const double held = detector.envelope;
    // The envelope must hold through all 630 silent frames. The ASSERT stops at the first frame
    // that drifts.
    for (int i = 0; i < 630; ++i) {
        detector.tick(0.0);
        ASSERT_NEAR(detector.envelope, held, held * 1e-15) << "sample " << i;
    }
    EXPECT_EQ(detector.holdCounter, 0);
    // Once the hold has run out, each silent frame takes release's share off the envelope.
    detector.tick(0.0);
    expectRelative(detector.envelope, held * (1.0 - detector.release));

    Processor::PeakHoldEnvelope at44100;
    at44100.configure(44100.0);
    EXPECT_EQ(at44100.holdSamples, 579);
}

TEST(PeakHoldEnvelope, TreatsInputsBelowMinus96DecibelsAsSilence) {
    Processor::PeakHoldEnvelope detector;
    detector.configure(48000.0);
    // 1e-5 is −100 dB, below the −96 dB floor, so it counts as silence. 2e-5 is about −94 dB and
    // is taken by magnitude, hence the positive result.
    detector.tick(1e-5);
    EXPECT_EQ(detector.envelope, 0.0);
    detector.tick(-2e-5);
    EXPECT_EQ(detector.envelope, 2e-5 * detector.attack);
}

TEST(MeterEnvelope, RisesWithAttackAndFallsOrHoldsWithRelease) {
    Processor::MeterEnvelope meter;
    meter.configure(10.0, 200.0, 48000.0);
    // Rising from 0 toward |−0.5| uses attack. An input equal to the value uses release.
    meter.tick(-0.5);
    EXPECT_EQ(meter.value, 0.5 * meter.attack);
    const double v = meter.value;
    meter.tick(v);
    EXPECT_EQ(meter.value, (1.0 - meter.release) * v + v * meter.release);
    meter.clear();
    EXPECT_EQ(meter.value, 0.0);
}

} // namespace
