// Pointer input through the X server: the host sees the same edit calls as from the Windows view's
// messages. Where X differs it says so: the wheel comes in whole notches, and a wheel turn happens
// where the pointer is, so the pointer moves there first.

#include "input_cases.h"
#include "x11_editor_fixture.h"

#include <vector>

namespace kt514::vst3::test {
namespace {

const std::string kLockedText = "Norvel VarnTesk; manual detents locked";
const std::string kUnlockedText = "Norvel VarnTesk; manual detents unlocked";

class X11Input : public X11EditorTest {
protected:
    double tolerance() const { return handler.tolerance(); }
    bool locked() { return host->name(child) == kLockedText; }
    void expectLocked(bool on) {
        const std::string& text = on ? kLockedText : kUnlockedText;
        EXPECT_EQ(host->nameSoon(child, text), text);
    }
    void setLocked(bool on) {
        if (locked() != on) {
            click(kLock.x, kLock.y);
            expectLocked(on);
        }
        calls().clear();
    }
    void expectNoGrab() { EXPECT_FALSE(host->pointerGrabbed()); }
};

TEST_P(X11Input, LockTogglesDetentsAndTheWindowNameWithoutAnEdit) {
    bool expect = true;
    for (const LockClick& c : kLockClicks) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        click(c.x, c.y);
        expect ^= c.hit;
        expectLocked(expect);
    }
    // A double-click is two more clicks.
    click(470, 670);
    expectLocked(!expect);
    click(470, 670);
    expectLocked(expect);
    EXPECT_TRUE(calls().empty()) << calls();
}

TEST_P(X11Input, ButtonsSendOneCompleteGestureEach) {
    for (const ButtonCase& c : kButtonCases) {
        SCOPED_TRACE(c.what);
        setValue(c.id, c.before);
        calls().clear();
        click(c.x, c.y);
        move(c.x, c.y - 30);
        EXPECT_TRUE(sameCalls(calls(), c.expected));
        expectNoGrab();
    }
}

TEST_P(X11Input, DoubleClickOnLoFiTogglesTwice) {
    doubleClick(100, 660);
    EXPECT_TRUE(sameCalls(calls(), {begin(kLoFiId), perform(kLoFiId, 1.0), end(kLoFiId), begin(kLoFiId),
                                    perform(kLoFiId, 0.0), end(kLoFiId)}));
    EXPECT_EQ(value(kLoFiId), 0.0);
}

// Each move reports the value the component holds; release ends the gesture and the grab.
TEST_P(X11Input, KnobDrags) {
    for (const KnobDragCase& c : kKnobDragCases) {
        SCOPED_TRACE(c.what);
        setLocked(c.locked);
        setValue(c.id, c.start);
        int y = c.at.y;
        press(c.at.x, y);
        EditCalls expected{begin(c.id)};
        for (const KnobMove& m : c.moves) {
            holdKeys(m.shift ? std::initializer_list<Key>{Key::Shift} : std::initializer_list<Key>{});
            y += m.dy;
            move(c.at.x + 3, y); // sideways motion does not count
            expected.push_back(perform(c.id, m.value));
        }
        holdKeys({});
        release();
        expected.push_back(end(c.id));
        EXPECT_TRUE(sameCalls(calls(), expected, tolerance()));
        expectNoGrab();
        // Moves after the release edit nothing.
        move(c.at.x, y - 50);
        EXPECT_EQ(calls().size(), expected.size());
        EXPECT_NEAR(value(c.id), c.moves.back().value, tolerance());
        EXPECT_TRUE(handler.textsAgree(c.id));
        calls().clear();
    }
}

TEST_P(X11Input, BodyThumbJumpsToThePressAndFollowsHorizontally) {
    for (const BodyDragCase& c : kBodyDragCases) {
        SCOPED_TRACE(c.what);
        setLocked(c.locked);
        click(5, 5); // away from the last case's press, which would pair with this one
        setValue(kBodyId, 0.25);
        calls().clear();
        press(c.pressX, kBodyLine.y);
        for (int x : c.movesX)
            move(x, kBodyLine.y + 7); // vertical motion does not count
        release();
        // Pointer positions are single-precision design units.
        EXPECT_TRUE(sameCalls(calls(), c.expected, 1e-6));
    }
}

TEST_P(X11Input, ResetsToTheDefaultValue) {
    for (const ResetCase& c : kResetCases) {
        SCOPED_TRACE(c.what);
        setValue(c.id, 0.2);
        if (c.id == kLoFiId)
            setValue(kLoFiId, 0.0);
        calls().clear();
        if (c.ctrl) {
            holdKeys({Key::Control});
            press(c.at.x, c.at.y);
            move(c.at.x + 40, c.at.y - 40); // no drag
            release();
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
TEST_P(X11Input, SlowGainDragReachesTheTop) {
    press(kGain.x, kGain.y);
    for (int dy = 1; dy <= 40; ++dy)
        move(kGain.x, kGain.y - dy);
    release();
    EXPECT_EQ(value(kGainId), 1.0);
    String128 text{};
    component->getParamStringByValue(kGainId, handler.kept(kGainId), text);
    EXPECT_EQ(narrow(text), "36.0");
    EXPECT_TRUE(handler.textsAgree(kGainId));
}

TEST_P(X11Input, WheelNotches) {
    struct Step {
        Point at;
        int delta; // 120 a notch
        bool shift;
        ParamID id;
        std::vector<double> values; // one gesture each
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
         {{kDrive, 120, false, kSlayId, {0.51}}, {kDrive, -120, false, kSlayId, {0.5}}}},
        {"unlocked notch with Shift", false, kSlayId, 0.5, {{kDrive, 120, true, kSlayId, {0.501}}}},
        {"unlocked clamps", false, kInputGainId, 0.995, {{kInput, 120, false, kInputGainId, {1.0}}}},
        {"locked notch", true, kSlayId, 0.5, {{kDrive, 120, false, kSlayId, {0.6}}}},
        {"locked notch from between detents",
         true,
         kGainId,
         0.53,
         {{kGain, 120, false, kGainId, {0.6}}, {kGain, -120, false, kGainId, {0.5}}}},
        {"locked, two notches", true, kGainId, 0.5, {{kGain, 240, false, kGainId, {0.6, 0.7}}}},
        {"locked clamps at the top", true, kSlayId, 1.0, {{kDrive, 120, false, kSlayId, {1.0}}}},
        {"locked BODY", true, kBodyId, 0.5, {{{260, 494}, 120, false, kBodyId, {0.6}}}},
        {"locked MIX onto a detent that a float cannot hold", true, kMixId, 0.6, {{kMix, 120, false, kMixId, {0.7}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setLocked(c.locked);
        setValue(c.id, c.start);
        calls().clear();
        EditCalls expected;
        for (const Step& s : c.steps) {
            holdKeys(s.shift ? std::initializer_list<Key>{Key::Shift} : std::initializer_list<Key>{});
            wheel(s.at.x, s.at.y, s.delta);
            for (double v : s.values)
                expected.insert(expected.end(), {begin(s.id), perform(s.id, v), end(s.id)});
            EXPECT_TRUE(handler.textsAgree(s.id));
        }
        holdKeys({});
        EXPECT_TRUE(sameCalls(calls(), expected, tolerance()));
    }

    // Only the knobs and the slider take the wheel.
    calls().clear();
    for (const Point p : {Point{100, 660}, Point{470, 670}, Point{150, 350}, Point{260, 200}, Point{176, 494}})
        wheel(p.x, p.y, 120);
    EXPECT_TRUE(calls().empty()) << calls();
}

TEST_P(X11Input, WheelDuringADragEndsTheDrag) {
    setValue(kSlayId, 0.5);
    press(kDrive.x, kDrive.y);
    move(kDrive.x, kDrive.y - 20);
    wheel(kGain.x, kDrive.y - 20, 120); // the pointer moves over GAIN sideways first
    move(kDrive.x, kDrive.y - 60);
    release();
    EXPECT_TRUE(sameCalls(calls(),
                          {begin(kSlayId), perform(kSlayId, 0.6), perform(kSlayId, 0.6), end(kSlayId), begin(kGainId),
                           perform(kGainId, 0.9), end(kGainId)},
                          tolerance()));
    EXPECT_NEAR(value(kSlayId), 0.6, tolerance());
    expectNoGrab();
}

// Every embedding with every way of keeping values.
std::vector<X11HostKind> everyHost() {
    std::vector<X11HostKind> kinds;
    for (Embedding embedding : kEmbeddings)
        for (HostValues values : {HostValues::Doubles, HostValues::FloatsWrittenBack, HostValues::AdvertisedDefaults})
            kinds.push_back({embedding, values});
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(Hosts, X11Input, ::testing::ValuesIn(everyHost()), hostKindName);

} // namespace
} // namespace kt514::vst3::test
