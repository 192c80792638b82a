#include "editor_fixture.h"

#include <string>
#include <vector>

namespace kt514::vst3::test {
namespace {

constexpr wchar_t kLockedText[] = L"Norvel VarnTesk; manual detents locked";
constexpr wchar_t kUnlockedText[] = L"Norvel VarnTesk; manual detents unlocked";
constexpr double kGainDefault = 0.7868361902876972;
constexpr double kBodyDefault = 0.8250095620788229;

// Where to press each knob and the slider (design units = pixels at scale 1).
struct Point {
    int x, y;
};
constexpr Point kDrive{100, 472}, kGain{420, 472}, kInput{239, 666}, kMix{398, 666}, kBodyLine{0, 494};
constexpr Point kLock{470, 670};

class EditorInput : public EditorTest {
protected:
    bool locked() { return windowText(child) == kLockedText; }
    // Sets the lock; toggling it also clears any wheel motion left over.
    void setLocked(bool on) {
        click(kLock.x, kLock.y);
        if (locked() != on)
            click(kLock.x, kLock.y);
        calls().clear();
    }
};

TEST_F(EditorInput, LockTogglesDetentsAndTheWindowTextWithoutAnEdit) {
    const struct {
        int x, y;
        bool hit;
    } clicks[] = {
        {466, 666, true},  {496, 702, true},  {497, 666, false}, {466, 703, false},
        {465, 680, false}, {480, 665, false}, {480, 690, true},
    };
    bool expectLocked = true;
    for (const auto& c : clicks) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        click(c.x, c.y);
        expectLocked ^= c.hit;
        EXPECT_EQ(windowText(child), expectLocked ? kLockedText : kUnlockedText);
    }
    // A double-click is two more clicks.
    doubleClick(470, 670);
    EXPECT_EQ(windowText(child), expectLocked ? kLockedText : kUnlockedText);
    EXPECT_TRUE(calls().empty()) << calls();
}

TEST_F(EditorInput, ButtonsSendOneCompleteGestureEach) {
    const struct {
        const char* what;
        double before; // of the parameter the button sets
        ParamID id;
        int x, y;
        EditCalls expected;
    } cases[] = {
        {"LO-FI on", 0.0, 3, 60, 649, {begin(3), perform(3, 1.0), end(3)}},
        {"LO-FI off", 1.0, 3, 139, 682, {begin(3), perform(3, 0.0), end(3)}},
        {"LO-FI at a half counts as on", 0.5, 3, 100, 660, {begin(3), perform(3, 0.0), end(3)}},
        {"right of LO-FI", 0.0, 3, 140, 660, {}},
        {"below LO-FI", 0.0, 3, 100, 683, {}},
        {"IN", 1.0, 7, 112, 333, {begin(7), perform(7, 0.0), end(7)}},
        {"GR", 0.0, 7, 299, 366, {begin(7), perform(7, 0.5), end(7)}},
        {"OUT", 0.0, 7, 328, 350, {begin(7), perform(7, 1.0), end(7)}},
        {"OUT again", 1.0, 7, 407, 340, {begin(7), perform(7, 1.0), end(7)}},
        {"between IN and GR", 0.5, 7, 200, 350, {}},
        {"meter face", 0.5, 7, 260, 200, {}},
        {"header", 0.5, 7, 5, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setValue(c.id, c.before);
        calls().clear();
        click(c.x, c.y);
        move(c.x, c.y - 30);
        EXPECT_TRUE(sameCalls(calls(), c.expected));
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(EditorInput, DoubleClickOnLoFiTogglesTwice) {
    doubleClick(100, 660);
    EXPECT_TRUE(sameCalls(calls(), {begin(3), perform(3, 1.0), end(3), begin(3), perform(3, 0.0), end(3)}));
    EXPECT_EQ(value(3), 0.0);
}

// Each move reports the value the component holds; release ends the gesture.
TEST_F(EditorInput, KnobDrags) {
    struct Move {
        int dy; // positive downwards
        bool shift;
        double value;
    };
    const struct {
        const char* what;
        bool locked;
        Point at;
        ParamID id;
        double start;
        std::vector<Move> moves;
    } cases[] = {
        {"locked: nine units stay, the tenth crosses",
         true,
         kGain,
         0,
         0.4,
         {{-9, false, 0.4}, {-1, false, 0.5}, {30, false, 0.3}}},
        {"locked with Shift: ten times finer", true, kMix, 5, 0.4, {{-90, true, 0.4}, {-20, true, 0.5}}},
        {"unlocked: 200 units for the full range, 2000 with Shift",
         false,
         kDrive,
         2,
         0.5,
         {{-40, false, 0.7}, {-40, true, 0.72}, {-200, false, 1.0}, {300, false, 0.0}}},
        {"unlocked INPUT", false, kInput, 6, 0.8, {{20, false, 0.7}, {0, false, 0.7}}},
        // With the capture held, positions above the window are negative.
        {"locked, above the window", true, kGain, 0, 0.0, {{-482, false, 1.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setLocked(c.locked);
        setValue(c.id, c.start);
        int y = c.at.y;
        press(c.at.x, y);
        EXPECT_EQ(GetCapture(), child);
        EditCalls expected{begin(c.id)};
        for (const Move& m : c.moves) {
            holdKeys(m.shift ? std::initializer_list<int>{VK_SHIFT} : std::initializer_list<int>{});
            y += m.dy;
            move(c.at.x + 3, y); // sideways motion does not count
            expected.push_back(perform(c.id, m.value));
        }
        holdKeys({});
        release(c.at.x, y);
        expected.push_back(end(c.id));
        EXPECT_TRUE(sameCalls(calls(), expected));
        EXPECT_EQ(GetCapture(), nullptr);
        // Moves after the release edit nothing.
        move(c.at.x, y - 50);
        EXPECT_EQ(calls().size(), expected.size());
        EXPECT_NEAR(value(c.id), c.moves.back().value, 1e-12);
        calls().clear();
    }
}

TEST_F(EditorInput, BodyThumbJumpsToThePressAndFollowsHorizontally) {
    const struct {
        const char* what;
        bool locked;
        int pressX;
        std::vector<int> movesX;
        EditCalls expected;
    } cases[] = {
        {"locked, on a detent", true, 260, {270}, {begin(1), perform(1, 0.5), perform(1, 0.6), end(1)}},
        // p = 77 / 150 snaps to 0.5, but the drag goes on from 0.51333...
        {"locked, between detents", true, 262, {272}, {begin(1), perform(1, 0.5), perform(1, 0.6), end(1)}},
        {"unlocked",
         false,
         262,
         {272, 500, 100},
         {begin(1), perform(1, 77.0 / 150), perform(1, 87.0 / 150), perform(1, 1.0), perform(1, 0.0), end(1)}},
        {"left edge of the slider", true, 177, {}, {begin(1), perform(1, 0.0), end(1)}},
        {"right edge of the slider", false, 342, {}, {begin(1), perform(1, 1.0), end(1)}},
        {"left of the slider", true, 176, {250}, {}},
        {"right of the slider", true, 343, {250}, {}},
        {"unlocked, left of the window", false, 260, {-10}, {begin(1), perform(1, 0.5), perform(1, 0.0), end(1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setLocked(c.locked);
        setValue(1, 0.25);
        calls().clear();
        press(c.pressX, kBodyLine.y);
        for (int x : c.movesX)
            move(x, kBodyLine.y + 7); // vertical motion does not count
        release(c.movesX.empty() ? c.pressX : c.movesX.back(), kBodyLine.y);
        // Mouse positions are single-precision design units.
        EXPECT_TRUE(sameCalls(calls(), c.expected, 1e-6));
    }
    // The slider's vertical extent.
    setLocked(true);
    press(260, 474);
    release(260, 474);
    press(260, 513);
    release(260, 513);
    press(260, 514);
    release(260, 514);
    press(260, 473);
    release(260, 473);
    EXPECT_TRUE(sameCalls(calls(), {begin(1), perform(1, 0.5), end(1), begin(1), perform(1, 0.5), end(1)}));
}

TEST_F(EditorInput, ResetsToTheDefaultValue) {
    const struct {
        const char* what;
        ParamID id;
        Point at;
        bool ctrl; // else a double-click
        EditCalls expected;
    } cases[] = {
        {"Ctrl on GAIN", 0, kGain, true, {begin(0), perform(0, kGainDefault), end(0)}},
        {"Ctrl on DRIVE", 2, kDrive, true, {begin(2), perform(2, 1.0), end(2)}},
        {"Ctrl on INPUT", 6, kInput, true, {begin(6), perform(6, 0.8), end(6)}},
        {"Ctrl on MIX", 5, kMix, true, {begin(5), perform(5, 1.0), end(5)}},
        {"Ctrl on BODY", 1, {300, 494}, true, {begin(1), perform(1, kBodyDefault), end(1)}},
        // The first press opens a drag that its release closes unchanged; the double-click resets.
        {"double-click on GAIN", 0, kGain, false, {begin(0), end(0), begin(0), perform(0, kGainDefault), end(0)}},
        {"double-click on BODY",
         1,
         {185, 494},
         false,
         {begin(1), perform(1, 0.0), end(1), begin(1), perform(1, kBodyDefault), end(1)}},
        {"Ctrl on LO-FI is a plain click", 3, {100, 660}, true, {begin(3), perform(3, 1.0), end(3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setValue(c.id, 0.2);
        if (c.id == 3)
            setValue(3, 0.0);
        calls().clear();
        if (c.ctrl) {
            holdKeys({VK_CONTROL});
            press(c.at.x, c.at.y);
            EXPECT_EQ(GetCapture(), nullptr); // no drag
            move(c.at.x + 40, c.at.y - 40);
            release(c.at.x + 40, c.at.y - 40);
            holdKeys({});
        } else {
            doubleClick(c.at.x, c.at.y);
            move(c.at.x + 40, c.at.y - 40);
        }
        EXPECT_TRUE(sameCalls(calls(), c.expected));
    }
}

TEST_F(EditorInput, WheelSteps) {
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
        {"unlocked notch", false, 2, 0.5, {{kDrive, 120, false, 2, 0.51}, {kDrive, -120, false, 2, 0.5}}},
        {"unlocked notch with Shift", false, 2, 0.5, {{kDrive, 120, true, 2, 0.501}}},
        {"unlocked 40 units", false, 5, 0.5, {{kMix, 40, false, 5, 0.5 + 0.01 / 3}}},
        {"unlocked clamps", false, 6, 0.995, {{kInput, 120, false, 6, 1.0}}},
        {"locked notch", true, 2, 0.5, {{kDrive, 120, false, 2, 0.6}}},
        {"locked notch from between detents",
         true,
         0,
         0.53,
         {{kGain, 120, false, 0, 0.6}, {kGain, -120, false, 0, 0.5}}},
        {"locked two notches at once", true, 0, 0.5, {{kGain, 240, false, 0, 0.7}}},
        {"locked 40-unit deltas add up to a notch",
         true,
         2,
         0.5,
         {{kDrive, 40, false, 2, 0.5},
          {kDrive, 40, false, 2, 0.5},
          {kDrive, 40, false, 2, 0.6},
          {kDrive, 40, false, 2, 0.6}}},
        {"locked remainder keeps its sign",
         true,
         2,
         0.5,
         {{kDrive, -80, false, 2, 0.5}, {kDrive, 40, false, 2, 0.5}, {kDrive, -80, false, 2, 0.4}}},
        {"locked remainder carries to another control",
         true,
         2,
         0.5,
         {{kDrive, 80, false, 2, 0.5}, {kMix, 40, false, 5, 0.6}}},
        {"locked clamps at the top", true, 2, 1.0, {{kDrive, 120, false, 2, 1.0}}},
        {"locked BODY", true, 1, 0.5, {{{260, 494}, 120, false, 1, 0.6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setLocked(c.locked);
        setValue(c.id, c.start);
        setValue(5, 0.5);
        calls().clear();
        EditCalls expected;
        for (const Step& s : c.steps) {
            holdKeys(s.shift ? std::initializer_list<int>{VK_SHIFT} : std::initializer_list<int>{});
            wheel(s.at.x, s.at.y, s.delta);
            expected.insert(expected.end(), {begin(s.id), perform(s.id, s.value), end(s.id)});
        }
        holdKeys({});
        EXPECT_TRUE(sameCalls(calls(), expected));
    }

    // Only the knobs and the slider take the wheel.
    calls().clear();
    for (const Point p : {Point{100, 660}, Point{470, 670}, Point{150, 350}, Point{260, 200}, Point{176, 494}})
        wheel(p.x, p.y, 120);
    EXPECT_TRUE(calls().empty()) << calls();
}

TEST_F(EditorInput, WheelDuringADragEndsTheDrag) {
    setValue(2, 0.5);
    press(kDrive.x, kDrive.y);
    move(kDrive.x, kDrive.y - 20);
    wheel(kGain.x, kGain.y, 120);
    move(kDrive.x, kDrive.y - 60);
    release(kDrive.x, kDrive.y - 60);
    EXPECT_TRUE(sameCalls(calls(), {begin(2), perform(2, 0.6), end(2), begin(0), perform(0, 0.9), end(0)}));
    EXPECT_EQ(value(2), 0.6);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(EditorInput, LosingTheCaptureEndsTheDrag) {
    const struct {
        const char* what;
        void (*interrupt)(HWND child, HWND parent);
    } cases[] = {
        {"another window takes the capture", [](HWND, HWND parent) { SetCapture(parent); }},
        {"cancel mode", [](HWND child, HWND) { SendMessageW(child, WM_CANCELMODE, 0, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setValue(0, 0.5);
        calls().clear();
        press(kGain.x, kGain.y);
        move(kGain.x, kGain.y - 20);
        c.interrupt(child, parent);
        move(kGain.x, kGain.y - 60);
        release(kGain.x, kGain.y - 60);
        ReleaseCapture();
        EXPECT_TRUE(sameCalls(calls(), {begin(0), perform(0, 0.6), end(0)}));
    }
}

} // namespace
} // namespace kt514::vst3::test
