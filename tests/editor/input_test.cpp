/*
 * Drives the editor's Win32 window with the shared pointer and wheel cases and checks the begin,
 * perform and end calls the host receives, the lock's window text, the mouse capture and the
 * values the host then keeps. Every test runs once for each HostValues mode, taken from the suite
 * parameter in the constructor. Fixture helpers feed the clicks, moves, wheel turns and held keys,
 * and calls() records the edits. Table rows share one editor, so each row first resets the lock,
 * the values and the recorded calls.
 */
#include "editor_fixture.h"
#include "input_cases.h"

#include <string>
#include <vector>

namespace kt514::vst3::test {
namespace {

// The child window's text in each lock state; locked() reads the state back by comparing against
// the first.
constexpr wchar_t kLockedText[] = L"Norvel VarnTesk; manual detents locked";
constexpr wchar_t kUnlockedText[] = L"Norvel VarnTesk; manual detents unlocked";

// Each test runs with each way a host keeps the values.
class EditorInput : public EditorTest, public ::testing::WithParamInterface<HostValues> {
protected:
    // Copies this instance's host mode into the fixture before any test body runs.
    EditorInput() { hostValues = GetParam(); }
    // Tolerance for comparing values, since some host modes keep them as floats.
    double tolerance() const { return handler.tolerance(); }
    bool locked() { return windowText(child) == kLockedText; }
    // Sets the lock; toggling it also clears any wheel motion left over.
    void setLocked(bool on) {
        click(kLock.x, kLock.y);
        if (locked() != on)
            click(kLock.x, kLock.y);
        // Recorded calls are cleared so each row sees only its own gesture.
        calls().clear();
    }
};

TEST_P(EditorInput, LockTogglesDetentsAndTheWindowTextWithoutAnEdit) {
    // The editor starts locked; each hit flips the expectation through XOR and each miss leaves
    // it.
    bool expectLocked = true;
    for (const LockClick& c : kLockClicks) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        click(c.x, c.y);
        expectLocked ^= c.hit;
        EXPECT_EQ(windowText(child), expectLocked ? kLockedText : kUnlockedText);
    }
    // A double-click is two more clicks.
    doubleClick(470, 670);
    // The double-click's two toggles cancel, so the text is unchanged.
    EXPECT_EQ(windowText(child), expectLocked ? kLockedText : kUnlockedText);
    EXPECT_TRUE(calls().empty()) << calls();
}

TEST_P(EditorInput, ButtonsSendOneCompleteGestureEach) {
    for (const ButtonCase& c : kButtonCases) {
        SCOPED_TRACE(c.what);
        setValue(c.id, c.before);
        calls().clear();
        click(c.x, c.y);
        // The upward move after the click must add no edits.
        move(c.x, c.y - 30);
        EXPECT_TRUE(sameCalls(calls(), c.expected));
        // A button click leaves no capture behind.
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_P(EditorInput, DoubleClickOnLoFiTogglesTwice) {
    doubleClick(100, 660);
    EXPECT_TRUE(sameCalls(calls(), {begin(kLoFiId), perform(kLoFiId, 1.0), end(kLoFiId), begin(kLoFiId),
                                    perform(kLoFiId, 0.0), end(kLoFiId)}));
    // Two toggles from the starting value end with LO-FI back at 0.
    EXPECT_EQ(value(kLoFiId), 0.0);
}

// Each move reports the value the component holds; release ends the gesture.
TEST_P(EditorInput, KnobDrags) {
    for (const KnobDragCase& c : kKnobDragCases) {
        SCOPED_TRACE(c.what);
        setLocked(c.locked);
        setValue(c.id, c.start);
        // y accumulates the moves, so each dy is relative to the previous position.
        int y = c.at.y;
        press(c.at.x, y);
        EXPECT_EQ(GetCapture(), child);
        EditCalls expected{begin(c.id)};
        for (const KnobMove& m : c.moves) {
            // Shift is held or released before each move, so one drag can mix coarse and fine
            // steps.
            holdKeys(m.shift ? std::initializer_list<int>{VK_SHIFT} : std::initializer_list<int>{});
            y += m.dy;
            move(c.at.x + 3, y); // sideways motion does not count
            expected.push_back(perform(c.id, m.value));
        }
        holdKeys({});
        release(c.at.x, y);
        expected.push_back(end(c.id));
        EXPECT_TRUE(sameCalls(calls(), expected, tolerance()));
        EXPECT_EQ(GetCapture(), nullptr);
        // Moves after the release edit nothing.
        move(c.at.x, y - 50);
        EXPECT_EQ(calls().size(), expected.size());
        // The value the host keeps ends at the last move's value.
        EXPECT_NEAR(value(c.id), c.moves.back().value, tolerance());
        EXPECT_TRUE(handler.textsAgree(c.id));
        calls().clear();
    }
}

TEST_P(EditorInput, BodyThumbJumpsToThePressAndFollowsHorizontally) {
    for (const BodyDragCase& c : kBodyDragCases) {
        SCOPED_TRACE(c.what);
        setLocked(c.locked);
        // Every row starts from 0.25, so the jump to the pressed position always shows as an edit.
        setValue(kBodyId, 0.25);
        calls().clear();
        press(c.pressX, kBodyLine.y);
        for (int x : c.movesX)
            move(x, kBodyLine.y + 7); // vertical motion does not count
        // Releases at the last move, or where it pressed when there were no moves.
        release(c.movesX.empty() ? c.pressX : c.movesX.back(), kBodyLine.y);
        // Mouse positions are single-precision design units.
        EXPECT_TRUE(sameCalls(calls(), c.expected, 1e-6));
    }
    // The slider's vertical extent.
    setLocked(true);
    // Presses at y 474 and 513 hit the slider and at 514 and 473 miss; the second hit still
    // performs 0.5 although the value is already there.
    press(260, 474);
    release(260, 474);
    press(260, 513);
    release(260, 513);
    press(260, 514);
    release(260, 514);
    press(260, 473);
    release(260, 473);
    EXPECT_TRUE(sameCalls(calls(), {begin(kBodyId), perform(kBodyId, 0.5), end(kBodyId), begin(kBodyId),
                                    perform(kBodyId, 0.5), end(kBodyId)}));
}

TEST_P(EditorInput, ResetsToTheDefaultValue) {
    for (const ResetCase& c : kResetCases) {
        SCOPED_TRACE(c.what);
        setValue(c.id, 0.2);
        if (c.id == 3)
            setValue(kLoFiId, 0.0);
        calls().clear();
        if (c.ctrl) {
            holdKeys({VK_CONTROL});
            press(c.at.x, c.at.y);
            // A Ctrl press resets at once and takes no capture, so the move and release after it
            // must add nothing.
            EXPECT_EQ(GetCapture(), nullptr); // no drag
            move(c.at.x + 40, c.at.y - 40);
            release(c.at.x + 40, c.at.y - 40);
            holdKeys({});
        } else {
            doubleClick(c.at.x, c.at.y);
            move(c.at.x + 40, c.at.y - 40);
        }
        EXPECT_TRUE(sameCalls(calls(), c.expected, tolerance()));
        // The editor resets to what the host resets to.
        if (c.id != kLoFiId) {
            EXPECT_NEAR(value(c.id), handler.advertisedDefault(c.id), tolerance());
        }
        EXPECT_TRUE(handler.textsAgree(c.id));
    }
}

// The same slow drag from 27.0 dB, 40 one-pixel moves up, must reach 36.0 dB whatever the host keeps.
TEST_P(EditorInput, SlowGainDragReachesTheTop) {
    // Forty one-pixel steps upward from the knob's centre, released at the last one.
    press(kGain.x, kGain.y);
    for (int dy = 1; dy <= 40; ++dy)
        move(kGain.x, kGain.y - dy);
    release(kGain.x, kGain.y - 40);
    EXPECT_EQ(value(kGainId), 1.0);
    String128 text{};
    // Formats the value the host kept, so a host storing floats must still display the top value.
    component->getParamStringByValue(kGainId, handler.kept(kGainId), text);
    EXPECT_EQ(narrow(text), "36.0");
    EXPECT_TRUE(handler.textsAgree(kGainId));
}

TEST_P(EditorInput, WheelSteps) {
    struct Step {
        Point at;
        int delta;
        bool shift;
        ParamID id;
        double value;
    };
    const struct {
        const char* what;
        bool locked;
        ParamID id;
        double start;
        std::vector<Step> steps;
    } cases[] = {
        {"unlocked notch",
         false,
         kSlayId,
         0.5,
         {{kDrive, 120, false, kSlayId, 0.51}, {kDrive, -120, false, kSlayId, 0.5}}},
        {"unlocked notch with Shift", false, kSlayId, 0.5, {{kDrive, 120, true, kSlayId, 0.501}}},
        {"unlocked 40 units", false, kMixId, 0.5, {{kMix, 40, false, kMixId, 0.5 + 0.01 / 3}}},
        {"unlocked clamps", false, kInputGainId, 0.995, {{kInput, 120, false, kInputGainId, 1.0}}},
        {"locked notch", true, kSlayId, 0.5, {{kDrive, 120, false, kSlayId, 0.6}}},
        {"locked notch from between detents",
         true,
         kGainId,
         0.53,
         {{kGain, 120, false, kGainId, 0.6}, {kGain, -120, false, kGainId, 0.5}}},
        {"locked two notches at once", true, kGainId, 0.5, {{kGain, 240, false, kGainId, 0.7}}},
        {"locked 40-unit deltas add up to a notch",
         true,
         kSlayId,
         0.5,
         {{kDrive, 40, false, kSlayId, 0.5},
          {kDrive, 40, false, kSlayId, 0.5},
          {kDrive, 40, false, kSlayId, 0.6},
          {kDrive, 40, false, kSlayId, 0.6}}},
        {"locked remainder keeps its sign",
         true,
         kSlayId,
         0.5,
         {{kDrive, -80, false, kSlayId, 0.5}, {kDrive, 40, false, kSlayId, 0.5}, {kDrive, -80, false, kSlayId, 0.4}}},
        {"locked remainder carries to another control",
         true,
         kSlayId,
         0.5,
         {{kDrive, 80, false, kSlayId, 0.5}, {kMix, 40, false, kMixId, 0.6}}},
        {"locked clamps at the top", true, kSlayId, 1.0, {{kDrive, 120, false, kSlayId, 1.0}}},
        {"locked BODY", true, kBodyId, 0.5, {{{260, 494}, 120, false, kBodyId, 0.6}}},
        {"locked MIX onto a detent that a float cannot hold",
         true,
         kMixId,
         0.5,
         {{kMix, 120, false, kMixId, 0.6}, {kMix, 120, false, kMixId, 0.7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setLocked(c.locked);
        setValue(c.id, c.start);
        // MIX is reset in every row because one row carries a wheel remainder from DRIVE onto MIX.
        setValue(kMixId, 0.5);
        calls().clear();
        EditCalls expected;
        for (const Step& s : c.steps) {
            holdKeys(s.shift ? std::initializer_list<int>{VK_SHIFT} : std::initializer_list<int>{});
            wheel(s.at.x, s.at.y, s.delta);
            // Each wheel step that edits is one whole gesture of its own.
            expected.insert(expected.end(), {begin(s.id), perform(s.id, s.value), end(s.id)});
            EXPECT_TRUE(handler.textsAgree(s.id));
        }
        holdKeys({});
        EXPECT_TRUE(sameCalls(calls(), expected, tolerance()));
    }

    // Only the knobs and the slider take the wheel.
    calls().clear();
    // LO-FI, the lock, a meter point, the meter face and a point just left of the slider take no
    // wheel.
    for (const Point p : {Point{100, 660}, Point{470, 670}, Point{150, 350}, Point{260, 200}, Point{176, 494}})
        wheel(p.x, p.y, 120);
    EXPECT_TRUE(calls().empty()) << calls();
}

TEST_P(EditorInput, WheelDuringADragEndsTheDrag) {
    setValue(kSlayId, 0.5);
    press(kDrive.x, kDrive.y);
    move(kDrive.x, kDrive.y - 20);
    // The wheel over GAIN ends the DRIVE gesture at 0.6; the later move and release edit nothing.
    wheel(kGain.x, kGain.y, 120);
    move(kDrive.x, kDrive.y - 60);
    release(kDrive.x, kDrive.y - 60);
    EXPECT_TRUE(sameCalls(calls(), {begin(kSlayId), perform(kSlayId, 0.6), end(kSlayId), begin(kGainId),
                                    perform(kGainId, 0.9), end(kGainId)}));
    EXPECT_NEAR(value(kSlayId), 0.6, tolerance());
    EXPECT_EQ(GetCapture(), nullptr);
}

// A press without a release in between (the release went elsewhere): the window keeps the capture,
// which must not end the new gesture.
TEST_P(EditorInput, APressDuringADragStartsTheNextDrag) {
    setValue(kSlayId, 0.5);
    setLocked(false);
    press(kGain.x, kGain.y);
    // Each new press ends the open gesture and begins its own, though the window still holds the
    // capture.
    press(kDrive.x, kDrive.y);
    move(kDrive.x, kDrive.y - 20);
    press(185 + 75, 494); // BODY at 0.5
    move(185 + 90, 494);
    release(185 + 90, 494);
    EXPECT_TRUE(sameCalls(calls(),
                          {begin(kGainId), end(kGainId), begin(kSlayId), perform(kSlayId, 0.6), end(kSlayId),
                           begin(kBodyId), perform(kBodyId, 0.5), perform(kBodyId, 0.6), end(kBodyId)},
                          1e-6)); // the slider moves in single precision
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_P(EditorInput, LosingTheCaptureEndsTheDrag) {
    const struct {
        const char* what;
        void (*interrupt)(HWND child, HWND parent);
    } cases[] = {
        {"another window takes the capture", [](HWND, HWND parent) { SetCapture(parent); }},
        {"cancel mode", [](HWND child, HWND) { SendMessageW(child, WM_CANCELMODE, 0, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setValue(kGainId, 0.5);
        calls().clear();
        press(kGain.x, kGain.y);
        move(kGain.x, kGain.y - 20);
        // Takes the capture away mid-drag; the gesture must end there, with no edits from the
        // later move and release.
        c.interrupt(child, parent);
        move(kGain.x, kGain.y - 60);
        release(kGain.x, kGain.y - 60);
        // Clears any capture left over, so the next row starts without one.
        ReleaseCapture();
        EXPECT_TRUE(sameCalls(calls(), {begin(kGainId), perform(kGainId, 0.6), end(kGainId)}));
    }
}

// Each instance is named after its host mode through nameOf.
INSTANTIATE_TEST_SUITE_P(Hosts, EditorInput,
                         ::testing::Values(HostValues::Doubles, HostValues::FloatsWrittenBack,
                                           HostValues::AdvertisedDefaults),
                         [](const ::testing::TestParamInfo<HostValues>& info) { return nameOf(info.param); });

} // namespace
} // namespace kt514::vst3::test
