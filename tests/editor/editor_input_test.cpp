// The editor's input logic without a window: host calls and window effects in the order they happen.
// The Wine tests drive the same logic through real window messages.

#include "editor/editor_input.h"

#include "editor/editor_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace kt514::vst3 {
namespace {

using Log = std::vector<std::string>;

std::string entry(const char* what, ParamID id, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %u %.6g", what, static_cast<unsigned>(id), value);
    return text;
}

// Holds values as the component does (clamped to [0, 1]) and logs every call, window effects included.
class FakeEditor : public EditorConnection, public InputWindow {
public:
    FakeEditor() : values(kRuntimeDefaults) {}

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override { return values[slotOf(id)]; }
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override {
        values[slotOf(id)] = clamp01(value);
        return Steinberg::kResultOk;
    }
    tresult beginEdit(ParamID id) override { return record(entry("begin", id, 0)); }
    tresult performEdit(ParamID id, ParamValue value) override {
        reportedOtherValue |= !(value == values[slotOf(id)]);
        return record(entry("perform", id, value));
    }
    tresult endEdit(ParamID id) override { return record(entry("end", id, 0)); }
    Steinberg::Vst::IContextMenu* createContextMenu(Steinberg::IPlugView*, ParamID) override { return nullptr; }
    bool readMeterSnapshot(MeterSnapshot&) const override { return false; }

    void captureMouse() override { log.push_back("capture"); }
    void showLock(bool locked) override { log.push_back(locked ? "locked" : "unlocked"); }
    void repaint() override { log.push_back("repaint"); }

    std::array<double, kParameterCount> values;
    Log log;
    bool reportedOtherValue = false;

private:
    tresult record(std::string call) {
        log.push_back(std::move(call));
        return Steinberg::kResultOk;
    }
};

class EditorInputLogic : public ::testing::Test {
protected:
    FakeEditor fake;
    EditorInput input{fake, fake};
};

constexpr float kLockX = 470, kLockY = 670;
constexpr float kDriveX = 100, kDriveY = 472, kBodyY = 494;

TEST_F(EditorInputLogic, WindowEffectsComeWhereTheyAreDue) {
    const struct {
        const char* what;
        float x, y;
        bool reset;
        Log expected;
    } cases[] = {
        {"lock", kLockX, kLockY, false, {"unlocked", "repaint"}},
        {"lock again", kLockX, kLockY, false, {"locked", "repaint"}},
        {"knob: the drag opens, then the capture", kDriveX, kDriveY, false, {"begin 2 0", "capture"}},
        {"BODY: the thumb jumps after the capture",
         260,
         kBodyY,
         false,
         {"end 2 0", "begin 1 0", "capture", "perform 1 0.5", "repaint"}},
        {"LO-FI: a whole gesture", 100, 660, false, {"end 1 0", "begin 3 0", "perform 3 1", "repaint", "end 3 0"}},
        {"reset: a whole gesture, no capture",
         kDriveX,
         kDriveY,
         true,
         {"begin 2 0", "perform 2 1", "repaint", "end 2 0"}},
        {"nothing there", 5, 5, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.log.clear();
        input.press(c.x, c.y, c.reset);
        EXPECT_EQ(fake.log, c.expected);
    }
    EXPECT_TRUE(input.locked());
}

// The lock clears wheel motion that has not yet made a notch.
TEST_F(EditorInputLogic, LockClearsTheWheelRemainder) {
    fake.values[slotOf(2)] = 0.5;
    input.wheel(kDriveX, kDriveY, 80, false);
    input.press(kLockX, kLockY, false);
    input.press(kLockX, kLockY, false);
    input.wheel(kDriveX, kDriveY, 40, false);
    EXPECT_EQ(fake.values[slotOf(2)], 0.5);
    input.wheel(kDriveX, kDriveY, 80, false);
    EXPECT_EQ(fake.values[slotOf(2)], 0.6);
}

// Locked, the slider snaps to tenths from its unsnapped position; automation in between restarts a
// knob drag from the host's value.
TEST_F(EditorInputLogic, DragsFollowTheHostsValue) {
    input.press(262, kBodyY, false); // 77 / 150 snaps to 0.5
    input.move(272, kBodyY, false);  // 87 / 150 snaps to 0.6
    input.endGesture();
    input.press(kDriveX, kDriveY, false);
    fake.values[slotOf(2)] = 0.3; // automation
    input.move(kDriveX, kDriveY - 20, false);
    input.endGesture();
    input.endGesture(); // nothing left to end
    EXPECT_EQ(fake.log, (Log{"begin 1 0", "capture", "perform 1 0.5", "repaint", "perform 1 0.6", "repaint", "end 1 0",
                             "begin 2 0", "capture", "perform 2 0.4", "repaint", "end 2 0"}));
}

// Random input never breaks the host's gesture protocol: one gesture at a time, every value inside a
// gesture of its own parameter, in [0, 1] and reported as the component holds it; the lock is no edit.
TEST_F(EditorInputLogic, RandomInputKeepsTheGestureProtocol) {
    std::mt19937 random(20261215);
    const float hotspots[][2] = {{kLockX, kLockY}, {100, 660},         {150, 350}, {260, 350},
                                 {370, 350},       {kDriveX, kDriveY}, {420, 472}, {239, 666},
                                 {398, 666},       {260, kBodyY},      {180, 480}, {5, 5}};
    std::uniform_int_distribution<int> pick(0, 11), action(0, 4), wheelDelta(-300, 300), jitter(-60, 60);
    for (int step = 0; step < 5000; ++step) {
        const float* at = hotspots[pick(random)];
        const float x = at[0] + static_cast<float>(jitter(random)) / 4, y = at[1] + static_cast<float>(jitter(random));
        const bool flag = random() % 4 == 0;
        const int a = action(random);
        if (a == 0)
            input.press(x, y, flag);
        else if (a == 1)
            input.wheel(x, y, wheelDelta(random), flag);
        else if (a == 2)
            input.endGesture();
        else
            input.move(x, y, flag);
    }

    ParamID open = 0xFFFFFFFF;
    for (const std::string& call : fake.log) {
        SCOPED_TRACE(call);
        unsigned id = 0;
        double value = 0;
        char kind[16] = {};
        if (call == "locked" || call == "unlocked" || call == "capture" || call == "repaint")
            continue;
        ASSERT_EQ(std::sscanf(call.c_str(), "%15s %u %lf", kind, &id, &value), 3);
        const std::string k = kind;
        if (k == "begin") {
            EXPECT_EQ(open, 0xFFFFFFFFu);
            open = id;
        } else if (k == "end") {
            EXPECT_EQ(open, id);
            open = 0xFFFFFFFF;
        } else {
            EXPECT_EQ(open, id);
            EXPECT_GE(value, 0.0);
            EXPECT_LE(value, 1.0);
        }
    }
    EXPECT_FALSE(fake.reportedOtherValue);
}

} // namespace
} // namespace kt514::vst3
