/*
 * Builds state streams by hand and checks the component's save and load against them. The format
 * is a 4-byte magic, version and entry count, then per entry a 4-byte parameter ID and an 8-byte
 * double, all little-endian, so ten parameters make 12 + 10 × 12 = 132 bytes. Tests cover the
 * fresh save, bit-exact round trips, tolerance of entry order and trailing bytes, all-or-nothing
 * rejection, null and short streams, and when a load reaches the processor relative to automation
 * and setup calls.
 */
#include "component_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace kt514::vst3::test {
namespace {

using testhost::Block;
using testhost::ByteStream;
using testhost::ParamChanges;

struct Entry {
    uint32 id;
    double value;
};

// Copies each field's in-memory bytes as they are; count is written as given, so it can disagree
// with the number of entries, which the count cases use.
std::vector<unsigned char> stateBytes(int32 magic, int32 version, int32 count, const std::vector<Entry>& entries) {
    std::vector<unsigned char> bytes;
    auto put = [&bytes](const void* p, size_t n) {
        // Test hosts are little-endian, as the format is.
        bytes.insert(bytes.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
    };
    put(&magic, 4);
    put(&version, 4);
    put(&count, 4);
    for (const Entry& e : entries) {
        put(&e.id, 4);
        put(&e.value, 8);
    }
    return bytes;
}

// Turns slot-ordered values into entries keyed by kParameterOrder, so slot and ID differ: slot 4
// holds ID 2, as the later tests rely on.
std::vector<Entry> entriesOf(const std::array<double, kParameterCount>& values) {
    std::vector<Entry> entries;
    for (int slot = 0; slot < kParameterCount; ++slot)
        entries.push_back({kParameterOrder[slot], values[slot]});
    return entries;
}

constexpr int32 kMagic = 0x4B543534;

TEST_F(ComponentTest, FreshStateIsTheRuntimeDefaults) {
    ByteStream stream;
    ASSERT_EQ(component->getState(&stream), kResultOk);
    // 132 bytes = 12 header bytes + 10 entries of 12. The first 16 bytes are checked on their own:
    // magic, version 1, count 10, then the first entry's ID.
    ASSERT_EQ(stream.bytes.size(), 132u);
    const unsigned char head[] = {0x34, 0x35, 0x54, 0x4B, 1, 0, 0, 0, 10, 0, 0, 0, 0x74, 0x73, 0x72, 0x70};
    EXPECT_EQ(std::memcmp(stream.bytes.data(), head, sizeof head), 0);
    EXPECT_EQ(stream.bytes, stateBytes(kMagic, 1, 10, entriesOf(kRuntimeDefaults)));
}

TEST_F(ComponentTest, SavedStateRestoresEveryValueBitForBit) {
    ByteStream saved;
    // 0.123456789 has no exact binary form, so matching it after the load checks the double
    // round-trips without rounding.
    const std::array<double, kParameterCount> values = {1, 1, 0.123456789, 0.3, 0.1, 1, 0, 0.4, 0.55, 0.9};
    for (int slot = 0; slot < kParameterCount; ++slot)
        component->setParamNormalized(kParameterOrder[slot], values[slot]);
    ASSERT_EQ(component->getState(&saved), kResultOk);

    // Every value is overwritten with 0.77 before the load, so each restored value must come from
    // the stream.
    for (ParamID id : kParameterOrder)
        component->setParamNormalized(id, 0.77);
    saved.position = 0;
    ASSERT_EQ(component->setState(&saved), kResultOk);
    EXPECT_EQ(allValues(), std::vector<double>(values.begin(), values.end())) << "reported at once";

    ByteStream again;
    ASSERT_EQ(component->getState(&again), kResultOk);
    // Saving again must give the same bytes, so nothing was altered on the way in.
    EXPECT_EQ(again.bytes, saved.bytes);
}

// The entries are loaded in reverse order with one extra byte after them; slot 4's 0.25 lands on
// ID 2.
TEST_F(ComponentTest, EntriesInAnyOrderAndTrailingBytesLoad) {
    std::array<double, kParameterCount> values = kRuntimeDefaults;
    values[4] = 0.25; // Slay
    std::vector<Entry> entries = entriesOf(values);
    std::reverse(entries.begin(), entries.end());
    ByteStream reversed(stateBytes(kMagic, 1, 10, entries));
    reversed.bytes.push_back(0xEE);
    ASSERT_EQ(component->setComponentState(&reversed), kResultOk);
    EXPECT_EQ(component->getParamNormalized(2), 0.25);
}

TEST_F(ComponentTest, RejectedStreamsChangeNothing) {
    const std::vector<Entry> good = entriesOf(kRuntimeDefaults);
    // Replaces entry 2 only, so every other entry stays valid and each case breaks a single thing.
    auto with = [&good](int index, Entry e) {
        std::vector<Entry> entries = good;
        entries[index] = e;
        return entries;
    };
    // The smallest double above 1.0, probing the range check at its edge.
    const double nextAfterOne = std::nextafter(1.0, 2.0);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases = {
        {"magic bytes swapped", stateBytes(0x34355448 + 0x0300, 1, 10, good)},
        {"version 2", stateBytes(kMagic, 2, 10, good)},
        {"count 9", stateBytes(kMagic, 1, 9, good)},
        {"count 11", stateBytes(kMagic, 1, 11, good)},
        {"ID 8", stateBytes(kMagic, 1, 10, with(2, {8, 0.5}))},
        {"ID 3 twice", stateBytes(kMagic, 1, 10, with(2, {3, 0.5}))},
        {"value above 1", stateBytes(kMagic, 1, 10, with(2, {0, nextAfterOne}))},
        {"negative value", stateBytes(kMagic, 1, 10, with(2, {0, -0.1}))},
        {"NaN value", stateBytes(kMagic, 1, 10, with(2, {0, std::numeric_limits<double>::quiet_NaN()}))},
        {"infinite value", stateBytes(kMagic, 1, 10, with(2, {0, std::numeric_limits<double>::infinity()}))},
        {"empty", {}},
    };
    // Dropping the last byte leaves 131, cutting the final value short by one byte.
    std::vector<unsigned char> cut = stateBytes(kMagic, 1, 10, good);
    cut.pop_back();
    cases.push_back({"cut after 131 bytes", cut});
    // The magic's bytes in the other order: 4B 54 35 34.
    cases[0].bytes = stateBytes(kMagic, 1, 10, good);
    std::reverse(cases[0].bytes.begin(), cases[0].bytes.begin() + 4);

    // All values are set to 0.625 first so any partial load would show as a change.
    for (ParamID id : kParameterOrder)
        component->setParamNormalized(id, 0.625);
    const std::vector<double> before = allValues();
    for (Case& c : cases) {
        ByteStream stream(c.bytes);
        EXPECT_EQ(component->setState(&stream), kResultFalse) << c.name;
        // Each stream is tried through both load paths, rewound in between.
        stream.position = 0;
        EXPECT_EQ(component->setComponentState(&stream), kResultFalse) << c.name;
        EXPECT_EQ(allValues(), before) << c.name;
    }

    // Nor does a rejected stream reach the processor: the next block is not bypassed.
    Block<double> block(2, 64);
    block.in[0].assign(64, 0.5);
    block.in[1].assign(64, 0.5);
    ASSERT_EQ(component->process(block.data), kResultOk);
    EXPECT_NE(block.out[0][63], 0.5);
}

TEST_F(ComponentTest, NullAndShortStreams) {
    EXPECT_EQ(component->getState(nullptr), kInvalidArgument);
    EXPECT_EQ(component->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(component->setComponentState(nullptr), kInvalidArgument);
    ByteStream full;
    // 100 is below the 132 bytes a save needs, so getState must fail; editor state is not
    // implemented and writes nothing.
    full.writeLimit = 100;
    EXPECT_EQ(component->getState(&full), kResultFalse);
    ByteStream editor;
    EXPECT_EQ(component->setEditorState(&editor), kNotImplemented);
    EXPECT_EQ(component->getEditorState(&editor), kNotImplemented);
    EXPECT_TRUE(editor.bytes.empty());
}

// A load with bypass on, with no call in between, must already make the first block a bit-exact
// copy of its input.
TEST_F(ComponentTest, LoadedStateReachesTheProcessorBeforeTheNextBlock) {
    std::array<double, kParameterCount> values = kRuntimeDefaults;
    values[kBypassSlot] = 1.0;
    ByteStream stream(stateBytes(kMagic, 1, 10, entriesOf(values)));
    ASSERT_EQ(component->setState(&stream), kResultOk);

    Block<double> block(2, 64);
    for (int i = 0; i < 64; ++i)
        block.in[0][i] = block.in[1][i] = 0.01 * i;
    ASSERT_EQ(component->process(block.data), kResultOk);
    EXPECT_EQ(block.out, block.in);

    // Automation in the same block as a pending load is newer than the load.
    values[kBypassSlot] = 0.0;
    ByteStream unbypass(stateBytes(kMagic, 1, 10, entriesOf(values)));
    ASSERT_EQ(component->setState(&unbypass), kResultOk);
    // The second load turns bypass off, but the same block's queue turns it on; the queue wins
    // both in the reported value and in the audio.
    ParamChanges changes;
    changes.add(kBypassId, 1.0);
    block.data.inputParameterChanges = &changes;
    ASSERT_EQ(component->process(block.data), kResultOk);
    EXPECT_EQ(component->getParamNormalized(kBypassId), 1.0);
    EXPECT_EQ(block.out, block.in);
}

// A host opening a project loads the state while processing is stopped, then sets up and starts
// processing. Every step reports the loaded values (and saves them), and the first block runs with
// them; an edit made after the load is newer and stays.
TEST_F(ComponentTest, SetUpAndActivationAfterALoadKeepTheLoadedValues) {
    std::array<double, kParameterCount> loaded = kRuntimeDefaults;
    loaded[2] = 0.2; // Gain
    loaded[7] = 0.5; // Mix
    loaded[kModuleOnSlot] = 0.0;
    loaded[kBypassSlot] = 1.0; // shows in the first block
    const std::vector<unsigned char> bytes = stateBytes(kMagic, 1, 10, entriesOf(loaded));

    struct Case {
        const char* name;
        bool processedBefore;
        bool throughController; // setComponentState instead of setState
        bool editAfterLoad;     // Slay set by the host after the load
    };
    const Case cases[] = {
        {"fresh, setState", false, false, false},
        {"fresh, setComponentState", false, true, false},
        {"after processing, setState", true, false, false},
        {"after processing, setComponentState", true, true, false},
        {"fresh, setState, then an edit", false, false, true},
        {"after processing, setState, then an edit", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The component is rebuilt by hand for each case so earlier cases leave nothing behind;
        // SCOPED_TRACE tags failures with the case name.
        TearDown();
        SetUp();
        Block<double> block(2, 64);
        for (int i = 0; i < 64; ++i)
            block.in[0][i] = block.in[1][i] = 0.3 * std::sin(0.2 * i);
        // Runs one block at 44100 Hz and deactivates before the load, so the load meets a
        // processor that has already run.
        if (c.processedBefore) {
            ASSERT_EQ(setup(44100), kResultOk);
            ASSERT_EQ(component->setActive(true), kResultOk);
            ASSERT_EQ(component->process(block.data), kResultOk);
            ASSERT_EQ(component->setActive(false), kResultOk);
        }
        ByteStream stream(bytes);
        ASSERT_EQ(c.throughController ? component->setComponentState(&stream) : component->setState(&stream),
                  kResultOk);
        std::array<double, kParameterCount> expected = loaded;
        if (c.editAfterLoad) {
            // Setting ID 2 writes slot 4, because slot and ID differ.
            component->setParamNormalized(2, 0.4);
            expected[4] = 0.4;
        }
        const std::vector<double> reported(expected.begin(), expected.end());
        const std::vector<unsigned char> saved = stateBytes(kMagic, 1, 10, entriesOf(expected));
        // After each step both the reported values and a fresh save must match the expected set.
        auto expectReported = [&](const char* step) {
            EXPECT_EQ(allValues(), reported) << step;
            ByteStream out;
            ASSERT_EQ(component->getState(&out), kResultOk);
            EXPECT_EQ(out.bytes, saved) << step;
        };
        expectReported("after the load");
        // setupProcessing at a new rate and setActive must not reset the loaded values to
        // defaults.
        ASSERT_EQ(setup(48000), kResultOk);
        expectReported("after setupProcessing");
        ASSERT_EQ(component->setActive(true), kResultOk);
        expectReported("after setActive");
        ASSERT_EQ(component->process(block.data), kResultOk);
        expectReported("after the first block");
        EXPECT_EQ(block.out, block.in) << "the first block runs with the loaded bypass";
    }
}

} // namespace
} // namespace kt514::vst3::test
