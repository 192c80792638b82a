// Hosts process on one thread while the user-interface thread loads states, edits and reads the meter.

#include "component_fixture.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace kt514::vst3::test {
namespace {

using norvel::host::Block;
using norvel::host::ByteStream;
using norvel::host::ParamChanges;

// The audio thread and this thread share one component with no extra locking here: the audio
// thread processes and takes Mix changes, while this thread loads whole states, sets Gain, reads
// the meter and saves, until the audio thread sets done.
TEST_F(ComponentTest, UserInterfaceThreadWorksWhileAudioRuns) {
    ASSERT_EQ(setup(48000), kResultOk);

    // Two saved states that differ in every processor parameter.
    ByteStream first, second;
    ASSERT_EQ(component->getState(&first), kResultOk);
    // Bypass is left as it is, so only the other parameters separate the second state from the
    // first.
    for (ParamID id : kParameterOrder)
        if (id != kBypassId)
            component->setParamNormalized(id, 0.3);
    ASSERT_EQ(component->getState(&second), kResultOk);

    std::atomic<bool> done{false};
    std::thread audio([&] {
        Block<double> block(2, 128);
        // 3000 blocks of 128 frames make 384000 frames, 8 s of audio at 48000 Hz.
        for (int b = 0; b < 3000; ++b) {
            for (int i = 0; i < 128; ++i)
                block.in[0][i] = block.in[1][i] = 0.5 * std::sin(0.02 * (b * 128 + i));
            ParamChanges changes;
            // Mix steps 0.0, 0.1 … 0.9, a new value in each block.
            changes.add(kMixId, (b % 10) / 10.0);
            block.data.inputParameterChanges = &changes;
            ASSERT_EQ(component->process(block.data), kResultOk);
            for (double sample : block.out[0])
                ASSERT_TRUE(std::isfinite(sample));
        }
        done = true;
    });

    int loads = 0;
    while (!done) {
        // Each load alternates the two states and rewinds the stream, so it reads the state from
        // its start.
        ByteStream& state = loads % 2 ? second : first;
        state.position = 0;
        EXPECT_EQ(component->setState(&state), kResultOk);
        ++loads;
        component->setParamNormalized(kGainId, (loads % 7) / 7.0);
        Component::MeterSnapshot meter;
        // Fields are checked only when a snapshot is returned.
        if (component->readMeterSnapshot(meter)) {
            EXPECT_TRUE(meter.mode >= -1 && meter.mode <= 2);
            EXPECT_TRUE(std::isfinite(meter.decibels));
        }
        ByteStream saved;
        EXPECT_EQ(component->getState(&saved), kResultOk);
        // A saved state is 132 bytes whatever its values.
        EXPECT_EQ(saved.bytes.size(), 132u);
    }
    audio.join();
    EXPECT_GT(loads, 0);
}

} // namespace
} // namespace kt514::vst3::test
