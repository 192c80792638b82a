// The X11 window follows the sizes the view accepts; pointer positions follow the scale.

#include "x11_editor_fixture.h"

namespace kt514::vst3::test {
namespace {

class X11Size : public X11EditorTest {
protected:
    void SetUp() override {
        X11EditorTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        void* obj = nullptr;
        ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, &obj), kResultOk);
        scaling = static_cast<IPlugViewContentScaleSupport*>(obj);
    }
    void TearDown() override {
        if (scaling)
            scaling->release();
        X11EditorTest::TearDown();
    }

    // The view's rectangle and its window's size, as the server has them.
    void expectSize(int width, int height) {
        ViewRect size;
        ASSERT_EQ(view->getSize(&size), kResultOk);
        EXPECT_EQ(size.getWidth(), width);
        EXPECT_EQ(size.getHeight(), height);
        EXPECT_EQ(host->size(child), std::make_pair(width, height));
    }

    IPlugViewContentScaleSupport* scaling = nullptr;
};

TEST_P(X11Size, TheWindowTakesEverySizeTheViewAccepts) {
    const struct {
        ViewRect rect;
        tresult result;
        int width, height; // afterwards
    } steps[] = {
        {{0, 0, 1040, 764}, kResultOk, 1040, 764},     {{0, 0, 780, 1146}, kResultOk, 780, 1146},
        {{0, 0, 0, 764}, kInvalidArgument, 780, 1146}, {{0, 0, 2081, 3056}, kResultFalse, 780, 1146},
        {{0, 0, 2080, 3056}, kResultOk, 2080, 3056},   {{0, 0, 520, 764}, kResultOk, 520, 764},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.rect.right << " x " << s.rect.bottom);
        ViewRect rect = s.rect;
        EXPECT_EQ(view->onSize(&rect), s.result);
        expectSize(s.width, s.height);
    }
}

TEST_P(X11Size, ContentScaleAsksTheFrameAndFollowsWhatItDecides) {
    EXPECT_EQ(scaling->setContentScaleFactor(0.49f), kInvalidArgument);
    EXPECT_TRUE(frame.requests.empty());
    EXPECT_EQ(scaling->setContentScaleFactor(1.5f), kResultOk);
    ASSERT_EQ(frame.requests.size(), 1u);
    EXPECT_EQ(frame.requests[0].right, 780);
    EXPECT_EQ(frame.requests[0].bottom, 1146);
    expectSize(780, 1146);

    frame.answer = kResultFalse; // a host that refuses: nothing changes
    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), kResultFalse);
    expectSize(780, 1146);

    frame.answer = kResultOk; // a host that grants another size without calling onSize
    frame.callOnSize = false;
    frame.replacement = ViewRect(0, 0, 800, 1000);
    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);
    expectSize(800, 1000);

    // Without a frame the view sizes itself, and stays on the run loop it was given.
    view->setFrame(nullptr);
    EXPECT_EQ(scaling->setContentScaleFactor(1.0f), kResultOk);
    expectSize(520, 764);
    EXPECT_EQ(host->viewHandlers(), 1u);
}

// Pointer positions are divided by the scale, so the controls stay where they are drawn.
TEST_P(X11Size, InputFollowsTheScale) {
    ASSERT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);
    click(470, 670); // design (235, 335): the GR button, not the lock
    EXPECT_TRUE(sameCalls(calls(), {begin(kMeterModeId), perform(kMeterModeId, 0.5), end(kMeterModeId)}));
    calls().clear();

    click(940, 1340); // design (470, 670): the lock
    EXPECT_EQ(host->nameSoon(child, "Norvel VarnTesk; manual detents unlocked"),
              "Norvel VarnTesk; manual detents unlocked");
    setValue(kSlayId, 0.5);
    wheel(200, 944, 120); // design (100, 472): DRIVE
    EXPECT_TRUE(sameCalls(calls(), {begin(kSlayId), perform(kSlayId, 0.51), end(kSlayId)}));
    calls().clear();

    // A drag of 40 design units is 80 pixels.
    press(200, 944);
    move(200, 864);
    release();
    EXPECT_TRUE(sameCalls(calls(), {begin(kSlayId), perform(kSlayId, 0.71), end(kSlayId)}));
}

INSTANTIATE_TEST_SUITE_P(Hosts, X11Size, ::testing::ValuesIn(everyEmbedding()), hostKindName);

} // namespace
} // namespace kt514::vst3::test
