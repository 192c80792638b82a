// The audio thread's call allocates nothing, whatever the block carries.

#include "component_fixture.h"
#include "support/allocation_counter.h"

namespace kt514::vst3::test {
namespace {

using norvel::host::Block;
using norvel::host::ByteStream;
using norvel::host::ParamChanges;

// The warm-up call runs outside the counting scope, so first-block allocations are not counted;
// inside it, eight rounds of a double stereo and a float mono block, the same two-point gain queue
// each time, a pending state load and a zero-sample call must allocate nothing.
TEST_F(ComponentTest, ProcessAllocatesNothing) {
    ASSERT_EQ(setup(48000), kResultOk);
    ByteStream state;
    ASSERT_EQ(component->getState(&state), kResultOk);

    Block<double> stereo(2, 512);
    Block<float> mono(1, 512);
    for (int i = 0; i < 512; ++i) {
        // A sawtooth from -0.5 up to 31/32 × 0.5 ≈ 0.484, restarting every 64 samples.
        stereo.in[0][i] = stereo.in[1][i] = 0.5 * ((i % 64) - 32) / 32.0;
        mono.in[0][i] = static_cast<float>(stereo.in[0][i]);
    }
    ParamChanges changes;
    changes.add(kGainId, {{0, 0.2}, {256, 0.6}});
    changes.add(kLoFiId, 1.0);
    changes.add(kBypassId, 0.0);
    changes.add(kMeterModeId, 0.0);
    stereo.data.inputParameterChanges = &changes;
    ASSERT_EQ(component->process(stereo.data), kResultOk); // warm-up

    Block<double> empty(2, 0);
    // getState left the stream at its end; rewinding lets setState read it, leaving a load for the
    // next process call.
    state.position = 0;
    ASSERT_EQ(component->setState(&state), kResultOk); // a load waiting for the next block
    norvel::test::AllocationScope scope;
    for (int block = 0; block < 8; ++block) {
        ASSERT_EQ(component->process(stereo.data), kResultOk);
        ASSERT_EQ(component->process(mono.data), kResultOk);
    }
    ASSERT_EQ(component->process(empty.data), kResultOk);
    EXPECT_EQ(scope.count(), 0u);
}

} // namespace
} // namespace kt514::vst3::test
