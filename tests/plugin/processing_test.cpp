/*
 * Drives the component's process call through the fixture's run helper with hand-built blocks and
 * parameter queues, then checks what each call leaves behind: parameter values, output buffers,
 * silence flags and the meter snapshot. The later tests cover bus arrangements, sample sizes and
 * rates, fixed queries and interface lookup. Parameters are named by bare numeric IDs, so
 * renumbering them must be carried into these tests.
 */
#include "component_fixture.h"

#include <cmath>
#include <limits>

namespace kt514::vst3::test {
namespace {

using testhost::Block;
using testhost::ParamChanges;

// Sample 0 is always 0 and one period spans about 126 samples (2π / 0.05); a negative amplitude
// inverts the wave.
void fillSine(std::vector<double>& channel, double amplitude) {
    for (size_t i = 0; i < channel.size(); ++i)
        channel[i] = amplitude * std::sin(0.05 * static_cast<double>(i));
}

// Only a queue's last point counts, whatever its offset: ID 0 ends at 0.9 from offset 200 although
// the block holds 64 samples, and the value is readable as soon as run returns.
TEST_F(ComponentTest, LastPointOfEachQueueAppliesBeforeTheBlock) {
    Block<double> block(2, 64);
    ParamChanges changes;
    changes.add(0, {{0, 0.2}, {100, 0.4}, {200, 0.9}});
    changes.add(99, 0.3); // not ours: ignored
    changes.add(5, 1.7);  // clamped
    ASSERT_EQ(run(block, &changes), kResultOk);
    EXPECT_EQ(component->getParamNormalized(0), 0.9);
    EXPECT_EQ(component->getParamNormalized(5), 1.0);
}

// A bypass value of 0.5 already counts as on. The float block runs with no queue, so it relies on
// bypass persisting from the first call, and its one channel is accepted without any
// setBusArrangements call.
TEST_F(ComponentTest, BypassPassesTheInputThroughInBothSampleSizes) {
    ParamChanges bypass;
    bypass.add(kBypassId, 0.5);
    Block<double> wide(2, 256);
    fillSine(wide.in[0], 0.7);
    fillSine(wide.in[1], -0.3);
    ASSERT_EQ(run(wide, &bypass), kResultOk);
    EXPECT_EQ(wide.out, wide.in);

    Block<float> narrow(1, 256);
    for (size_t i = 0; i < 256; ++i)
        narrow.in[0][i] = static_cast<float>(std::sin(0.1 * static_cast<double>(i)));
    ASSERT_EQ(run(narrow), kResultOk);
    EXPECT_EQ(narrow.out, narrow.in);
}

// Every refused call has applied its parameter changes and left buffers, flags and meter alone.
TEST_F(ComponentTest, RefusedBlocksLeaveOutputAndMeterUntouched) {
    // Each case spoils one field of a valid block. A negative count or a null pointer inside a bus
    // answers kInvalidArgument; bus counts, a missing output bus array, sample size code 2 and
    // unserved channel layouts answer kResultFalse.
    struct Case {
        const char* name;
        void (*spoil)(Block<double>&);
        tresult expected;
    };
    const Case cases[] = {
        {"negative sample count", [](Block<double>& b) { b.data.numSamples = -1; }, kInvalidArgument},
        {"two input buses", [](Block<double>& b) { b.data.numInputs = 2; }, kResultFalse},
        {"no output buses", [](Block<double>& b) { b.data.outputs = nullptr; }, kResultFalse},
        {"sample size 2", [](Block<double>& b) { b.data.symbolicSampleSize = 2; }, kResultFalse},
        {"mono in, stereo out", [](Block<double>& b) { b.inputBus.numChannels = 1; }, kResultFalse},
        {"three channels", [](Block<double>& b) { b.inputBus.numChannels = b.outputBus.numChannels = 3; },
         kResultFalse},
        {"zero channels", [](Block<double>& b) { b.inputBus.numChannels = b.outputBus.numChannels = 0; }, kResultFalse},
        {"null channel array", [](Block<double>& b) { b.inputBus.channelBuffers64 = nullptr; }, kInvalidArgument},
        {"null right output", [](Block<double>& b) { b.outPtr[1] = nullptr; }, kInvalidArgument},
    };
    // The output is prefilled with 7.0 and its flags with 0x5a as sentinels, so any write by a
    // refused call shows; the meter's timeMs before and after shows nothing was published, and the
    // change to ID 6 shows parameter changes land regardless.
    for (const Case& c : cases) {
        Block<double> block(2, 32);
        fillSine(block.in[0], 0.5);
        block.out[0].assign(32, 7.0);
        block.outputBus.silenceFlags = 0x5a;
        Component::MeterSnapshot before;
        ASSERT_TRUE(component->readMeterSnapshot(before));
        c.spoil(block);
        ParamChanges changes;
        changes.add(6, 0.25);
        EXPECT_EQ(run(block, &changes), c.expected) << c.name;
        EXPECT_EQ(component->getParamNormalized(6), 0.25) << c.name;
        EXPECT_EQ(block.out[0], std::vector<double>(32, 7.0)) << c.name;
        EXPECT_EQ(block.outputBus.silenceFlags, 0x5au) << c.name;
        Component::MeterSnapshot after;
        ASSERT_TRUE(component->readMeterSnapshot(after));
        EXPECT_EQ(after.timeMs, before.timeMs) << c.name;
        // Resetting ID 6 makes the next case's 0.25 a real change; otherwise a later case would
        // pass even if its change were dropped.
        component->setParamNormalized(6, 0.8);
    }
}

// A zero-sample block is a parameter-only call: ID 0 takes 0.3, but the meter keeps mode -1 and
// time 0, since the fresh component has published no reading yet.
TEST_F(ComponentTest, ParameterOnlyCallAppliesChangesAndPublishesNothing) {
    Block<double> block(2, 0);
    ParamChanges changes;
    changes.add(0, 0.3);
    EXPECT_EQ(run(block, &changes), kResultOk);
    EXPECT_EQ(component->getParamNormalized(0), 0.3);
    Component::MeterSnapshot meter;
    ASSERT_TRUE(component->readMeterSnapshot(meter));
    EXPECT_EQ(meter.mode, -1);
    EXPECT_EQ(meter.timeMs, 0);
}

// Bit n of the flags marks channel n silent. Only channel 1 carries a nonzero sample, at index 17,
// so the result is 0x1.
TEST_F(ComponentTest, SilenceFlagsFollowTheOutput) {
    Block<double> block(2, 64);
    block.in[1][17] = 0.25;
    ASSERT_EQ(run(block), kResultOk);
    EXPECT_EQ(block.outputBus.silenceFlags, 0x1u);

    ParamChanges bypass;
    bypass.add(kBypassId, 1.0);
    // The input flags claim both channels silent though channel 1 still holds 0.25; bypass copies
    // them to the output as given.
    block.inputBus.silenceFlags = 0x3;
    ASSERT_EQ(run(block, &bypass), kResultOk);
    EXPECT_EQ(block.outputBus.silenceFlags, 0x3u) << "bypassed: the input's flags, whatever the buffers hold";
}

TEST_F(ComponentTest, MonoLayoutProcessesOneChannel) {
    SpeakerArrangement mono = SpeakerArr::kMono;
    ASSERT_EQ(component->setBusArrangements(&mono, 1, &mono, 1), kResultTrue);
    Block<float> block(1, 128);
    block.in[0].assign(128, 0.5f);
    ASSERT_EQ(run(block), kResultOk);
    EXPECT_NE(block.out[0][127], 0.0f);
    EXPECT_TRUE(std::isfinite(block.out[0][127]));
}

// Meter mode (ID 7), bypass and the module switch (ID 4) arrive in the same call as the audio.
// Normalized 0.0 gives mode 0, 0.5 mode 1 (gain reduction); a bypassed block at 1.0 publishes mode
// -1. Cases share one component, so values carry over from case to case.
TEST_F(ComponentTest, MeterSnapshotByModeAndBypass) {
    struct Case {
        double meterMode;
        double bypass;
        double moduleOn;
        double input;
        int32 mode;
        bool checkDecibels;
        double decibels;
    };
    const Case cases[] = {
        {0.0, 0, 1, 0.0, 0, true, -120.0}, // silence reads as the floor
        {1.0, 1, 1, 0.5, -1, false, 0},    // output level while bypassed: no reading
        {0.5, 1, 1, 0.5, 1, true, 0.0},    // gain reduction while bypassed
        {0.5, 0, 0, 0.5, 1, true, 0.0},    // gain reduction with the module off
    };
    for (const Case& c : cases) {
        ParamChanges changes;
        changes.add(7, c.meterMode);
        changes.add(kBypassId, c.bypass);
        changes.add(4, c.moduleOn);
        Block<double> block(2, 128);
        block.in[0].assign(128, c.input);
        block.in[1].assign(128, c.input);
        ASSERT_EQ(run(block, &changes), kResultOk);
        Component::MeterSnapshot meter;
        ASSERT_TRUE(component->readMeterSnapshot(meter));
        EXPECT_EQ(meter.mode, c.mode) << c.meterMode << " bypass " << c.bypass;
        EXPECT_GT(meter.timeMs, 0);
        if (c.checkDecibels) {
            EXPECT_DOUBLE_EQ(meter.decibels, c.decibels) << c.meterMode << " bypass " << c.bypass;
        }
    }
}

// At 48 kHz a 4800-sample block is 100 ms, so ten blocks feed one second of a 0.9-amplitude sine;
// with no queue the meter must read gain reduction, as positive decibels.
TEST_F(ComponentTest, GainReductionReadsPositiveDecibelsUnderLoad) {
    ASSERT_EQ(setup(48000), kResultOk);
    Block<double> block(2, 4800);
    fillSine(block.in[0], 0.9);
    fillSine(block.in[1], 0.9);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(run(block), kResultOk);
    Component::MeterSnapshot meter;
    ASSERT_TRUE(component->readMeterSnapshot(meter));
    EXPECT_EQ(meter.mode, 1);
    EXPECT_GT(meter.decibels, 10.0);
    EXPECT_LT(meter.decibels, 30.5);
}

// Only one input and one output bus, both mono or both stereo, pass. The arrays hold two entries
// so the two-bus cases read valid memory; the final query shows the refusals left the stereo
// layout in place.
TEST_F(ComponentTest, BusArrangements) {
    using namespace SpeakerArr;
    struct Case {
        SpeakerArrangement in;
        SpeakerArrangement out;
        int32 numIns;
        int32 numOuts;
        tresult expected;
    };
    const Case cases[] = {
        {kMono, kMono, 1, 1, kResultTrue},      {kStereo, kStereo, 1, 1, kResultTrue},
        {kMono, kStereo, 1, 1, kResultFalse},   {k51, k51, 1, 1, kResultFalse},
        {kStereo, kStereo, 2, 1, kResultFalse}, {kStereo, kStereo, 1, 2, kResultFalse},
        {kStereo, kStereo, 0, 0, kResultFalse}, {0, 0, 1, 1, kResultFalse},
    };
    for (const Case& c : cases) {
        SpeakerArrangement in[2] = {c.in, c.in};
        SpeakerArrangement out[2] = {c.out, c.out};
        EXPECT_EQ(component->setBusArrangements(in, c.numIns, out, c.numOuts), c.expected)
            << std::hex << c.in << " " << c.out << " " << c.numIns << "/" << c.numOuts;
    }
    EXPECT_EQ(component->setBusArrangements(nullptr, 1, nullptr, 1), kResultFalse);
    SpeakerArrangement arrangement = 0;
    ASSERT_EQ(component->getBusArrangement(kOutput, 0, arrangement), kResultTrue);
    EXPECT_EQ(arrangement, kStereo);
}

// Only sample size codes 32 and 64 are served; the component reports no latency, no tail and no
// process context needs, and does not implement setProcessing.
TEST_F(ComponentTest, SetupAndQueries) {
    EXPECT_EQ(component->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(component->canProcessSampleSize(kSample64), kResultTrue);
    EXPECT_EQ(component->canProcessSampleSize(2), kResultFalse);
    EXPECT_EQ(setup(48000, 2), kResultFalse);
    EXPECT_EQ(setup(48000, kSample32), kResultOk);
    EXPECT_EQ(component->setProcessing(true), kNotImplemented);
    EXPECT_EQ(component->setActive(true), kResultOk);
    EXPECT_EQ(component->getLatencySamples(), 0u);
    EXPECT_EQ(component->getTailSamples(), 0u);
    EXPECT_EQ(component->getProcessContextRequirements(), 0u);
}

// The range is closed: 1000 and 1600000 Hz are set up, 999 and 1600001 refused, as are zero,
// negatives, tiny values, infinity and NaN.
TEST_F(ComponentTest, SampleRatesFromOneKilohertzTo1600KilohertzAreServed) {
    for (double rate : {0.0, -48000.0, 1e-300, 999.0, 1600001.0, 1e308, std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(setup(rate), kInvalidArgument) << rate;
    // Loud input with every stage on comes out finite and bounded, also where the filters no longer fit.
    ParamChanges loud;
    loud.add(3, 1.0);
    loud.add(6, 1.0);
    for (double rate : {1000.0, 1234.568, 8000.0, 44100.0, 768000.0, 1234567.8, 1600000.0}) {
        ASSERT_EQ(setup(rate), kResultOk) << rate;
        Block<double> block(2, 4096);
        fillSine(block.in[0], 1.0);
        fillSine(block.in[1], -1.0);
        ASSERT_EQ(run(block, &loud), kResultOk);
        // Only channel 0 of each 4096-sample block is checked against [-1, 1].
        for (double sample : block.out[0])
            ASSERT_TRUE(std::isfinite(sample) && std::fabs(sample) <= 1.0) << rate;
    }

    // A refused rate leaves the processor as it was: a block still comes out finite.
    EXPECT_EQ(setup(1e-300), kInvalidArgument);
    // The last accepted rate, 1600000 Hz, stays in force after the refused 1e-300, and ID 3 alone
    // at 1.0 must still give finite samples.
    Block<double> block(2, 256);
    fillSine(block.in[0], 0.5);
    fillSine(block.in[1], 0.5);
    ParamChanges lofi;
    lofi.add(3, 1.0);
    ASSERT_EQ(run(block, &lofi), kResultOk);
    for (double sample : block.out[0])
        ASSERT_TRUE(std::isfinite(sample));
}

// Each successful lookup adds a reference that the loop releases. For the refused IConnectionPoint
// lookup obj starts non-null, proving the component clears it.
TEST_F(ComponentTest, InterfacesAnsweredAndRefused) {
    const TUID* answered[] = {
        &IComponent::iid.toTUID(),  &IAudioProcessor::iid.toTUID(), &IProcessContextRequirements::iid.toTUID(),
        &IUnitInfo::iid.toTUID(),   &IEditController::iid.toTUID(), &IEditController2::iid.toTUID(),
        &IPluginBase::iid.toTUID(), &FUnknown::iid.toTUID()};
    for (const TUID* iid : answered) {
        void* obj = nullptr;
        ASSERT_EQ(component->queryInterface(*iid, &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        static_cast<FUnknown*>(obj)->release();
    }
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(component->queryInterface(IConnectionPoint::iid.toTUID(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

} // namespace
} // namespace kt514::vst3::test
