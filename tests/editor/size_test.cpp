#include "editor_fixture.h"
#include "support/non_finite.h"

#include <climits>
#include <limits>

namespace kt514::vst3::test {
namespace {

class EditorSize : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        void* obj = nullptr;
        ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, &obj), kResultOk);
        scaling = static_cast<IPlugViewContentScaleSupport*>(obj);
    }
    void TearDown() override {
        if (scaling)
            scaling->release();
        EditorTest::TearDown();
    }

    // The view's rectangle, its window's client size, and the size it accepts at its current scale.
    void expectSize(int width, int height, int scaledWidth, int scaledHeight) {
        ViewRect size;
        ASSERT_EQ(view->getSize(&size), kResultOk);
        EXPECT_EQ(size.getWidth(), width);
        EXPECT_EQ(size.getHeight(), height);
        const SIZE window = clientSize(child);
        EXPECT_EQ(window.cx, width);
        EXPECT_EQ(window.cy, height);
        ViewRect proposal(10, 20, 11, 21);
        ASSERT_EQ(view->checkSizeConstraint(&proposal), kResultOk);
        EXPECT_EQ(proposal.left, 10);
        EXPECT_EQ(proposal.top, 20);
        EXPECT_EQ(proposal.right, 10 + scaledWidth);
        EXPECT_EQ(proposal.bottom, 20 + scaledHeight);
    }

    IPlugViewContentScaleSupport* scaling = nullptr;
};

TEST_F(EditorSize, OnSizeTakesTheRectangleAndTheSmallerScale) {
    const struct {
        ViewRect rect;
        tresult result;
        int width, height, scaledWidth, scaledHeight; // afterwards
    } steps[] = {
        {{0, 0, 1040, 764}, kResultOk, 1040, 764, 520, 764},  // wider: scale 1
        {{0, 0, 780, 1146}, kResultOk, 780, 1146, 780, 1146}, // scale 1.5
        {{0, 0, 0, 764}, kInvalidArgument, 780, 1146, 780, 1146},
        {{0, 0, 520, 0}, kInvalidArgument, 780, 1146, 780, 1146},
        {{300, 0, 200, 764}, kInvalidArgument, 780, 1146, 780, 1146},
        {{0, 0, 260, 2000}, kResultOk, 260, 2000, 260, 382}, // taller: scale 0.5
        // The largest size served is the design at content scale 4; larger ones are refused.
        {{0, 0, 2080, 3056}, kResultOk, 2080, 3056, 2080, 3056},
        {{0, 0, 2081, 3056}, kResultFalse, 2080, 3056, 2080, 3056},
        {{0, 0, 2080, 3057}, kResultFalse, 2080, 3056, 2080, 3056},
        {{0, 0, 100000, 100000}, kResultFalse, 2080, 3056, 2080, 3056},
        {{INT_MIN, 0, INT_MAX, 764}, kResultFalse, 2080, 3056, 2080, 3056},
        {{0, 0, 520, 764}, kResultOk, 520, 764, 520, 764},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(::testing::Message()
                     << s.rect.left << ", " << s.rect.top << ", " << s.rect.right << ", " << s.rect.bottom);
        ViewRect rect = s.rect;
        EXPECT_EQ(view->onSize(&rect), s.result);
        expectSize(s.width, s.height, s.scaledWidth, s.scaledHeight);
    }
    EXPECT_EQ(view->onSize(nullptr), kInvalidArgument);
    EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);

    // A corner too close to the largest coordinate for the size moves back instead of overflowing.
    ViewRect distant(3056, INT_MAX - 1, 2080, 0);
    ASSERT_EQ(view->checkSizeConstraint(&distant), kResultOk);
    EXPECT_EQ(distant.left, 3056);
    EXPECT_EQ(distant.top, INT_MAX - 764);
    EXPECT_EQ(distant.right, 3056 + 520);
    EXPECT_EQ(distant.bottom, INT_MAX);
}

TEST_F(EditorSize, ContentScaleAsksTheFrameForTheScaledSize) {
    RecordingFrame frame;
    ASSERT_EQ(view->setFrame(&frame), kResultTrue);
    const struct {
        float factor;
        tresult result;
        int width, height; // afterwards
    } steps[] = {
        {0.49f, kInvalidArgument, 520, 764},
        {4.01f, kInvalidArgument, 520, 764},
        {kNaNf, kInvalidArgument, 520, 764},
        {kInff, kInvalidArgument, 520, 764},
        {0.5f, kResultOk, 260, 382},
        {1.25f, kResultOk, 650, 955},
        {2.0f, kResultOk, 1040, 1528},
        {4.0f, kResultOk, 2080, 3056},
        {-kInff, kInvalidArgument, 2080, 3056},
        {1.0f, kResultOk, 520, 764},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.factor);
        frame.requests.clear();
        EXPECT_EQ(scaling->setContentScaleFactor(s.factor), s.result);
        expectSize(s.width, s.height, s.width, s.height);
        if (s.result == kResultOk) {
            ASSERT_EQ(frame.requests.size(), 1u);
            EXPECT_EQ(frame.requests[0].left, 0);
            EXPECT_EQ(frame.requests[0].top, 0);
            EXPECT_EQ(frame.requests[0].right, s.width);
            EXPECT_EQ(frame.requests[0].bottom, s.height);
        } else {
            EXPECT_TRUE(frame.requests.empty());
        }
    }
    view->setFrame(nullptr);
}

TEST_F(EditorSize, ContentScaleFollowsWhatTheFrameDecides) {
    RecordingFrame frame;
    view->setFrame(&frame);

    // A host that refuses: nothing changes.
    frame.answer = kResultFalse;
    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), kResultFalse);
    EXPECT_EQ(frame.requests.size(), 1u);
    expectSize(520, 764, 520, 764);

    // A host that grants another size without calling onSize: the view takes that size.
    frame.answer = kResultOk;
    frame.callOnSize = false;
    frame.replacement = ViewRect(0, 0, 800, 1000);
    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);
    expectSize(800, 1000, 681, 1000); // scale 1000 / 764

    // A host that grants more than the view serves: refused, nothing changes.
    frame.replacement = ViewRect(0, 0, 5000, 5000);
    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), kResultFalse);
    expectSize(800, 1000, 681, 1000);

    // A host that writes back an empty rectangle.
    frame.replacement = ViewRect(10, 0, 5, 100);
    EXPECT_EQ(scaling->setContentScaleFactor(1.0f), kInvalidArgument);
    expectSize(800, 1000, 681, 1000);

    // Without a frame the view sizes itself.
    view->setFrame(nullptr);
    EXPECT_EQ(scaling->setContentScaleFactor(1.5f), kResultOk);
    expectSize(780, 1146, 780, 1146);
}

// Mouse positions are divided by the scale, so the controls stay where they are drawn.
TEST_F(EditorSize, InputFollowsTheScale) {
    ASSERT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);
    click(470, 670); // design (235, 335): the GR button, not the lock
    EXPECT_EQ(windowText(child), L"Norvel VarnTesk; manual detents locked");
    EXPECT_TRUE(sameCalls(calls(), {begin(kMeterModeId), perform(kMeterModeId, 0.5), end(kMeterModeId)}));
    calls().clear();

    click(940, 1340); // design (470, 670): the lock
    EXPECT_EQ(windowText(child), L"Norvel VarnTesk; manual detents unlocked");
    setValue(kSlayId, 0.5);
    wheel(200, 944, 120); // design (100, 472): DRIVE
    EXPECT_TRUE(sameCalls(calls(), {begin(kSlayId), perform(kSlayId, 0.51), end(kSlayId)}));
    calls().clear();

    // A drag of 40 design units is 80 pixels.
    press(200, 944);
    move(200, 864);
    release(200, 864);
    EXPECT_TRUE(sameCalls(calls(), {begin(kSlayId), perform(kSlayId, 0.71), end(kSlayId)}));
}

} // namespace
} // namespace kt514::vst3::test
