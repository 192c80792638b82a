#include "x11_editor_fixture.h"

#include <chrono>

namespace kt514::vst3::test {
namespace {

const std::string kLockedText = "Norvel VarnTesk; manual detents locked";
const std::string kUnlockedText = "Norvel VarnTesk; manual detents unlocked";

template <typename Object> uint32 references(Object* object) {
    object->addRef();
    return object->release();
}

void* handleOf(const X11Window& window) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.window()));
}

TEST_F(ComponentWithEditorTest, FreshViewAnswersWithoutAWindow) {
    IPlugView* view = component->createView("editor");
    ASSERT_NE(view, nullptr);
    ViewRect size;
    EXPECT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right, 520);
    EXPECT_EQ(size.bottom, 764);
    const struct {
        const char* type;
        tresult result;
    } platforms[] = {{"X11EmbedWindowID", kResultTrue},
                     {"x11embedwindowid", kResultFalse},
                     {"X11EmbedWindowID ", kResultFalse},
                     {"HWND", kResultFalse},
                     {"NSView", kResultFalse},
                     {"", kResultFalse},
                     {nullptr, kResultFalse}};
    for (const auto& p : platforms) {
        SCOPED_TRACE(p.type ? p.type : "(null)");
        EXPECT_EQ(view->isPlatformTypeSupported(p.type), p.result);
    }
    void* scaling = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, &scaling), kResultOk);
    static_cast<IPlugViewContentScaleSupport*>(scaling)->release();
    EXPECT_EQ(view->release(), 0u);
}

// The view lives on the host's run loop, which only the plug frame can give it.
TEST_F(ComponentWithEditorTest, AttachNeedsAParentAndTheHostsRunLoop) {
    X11Host host;
    ASSERT_TRUE(host.valid());
    IPlugView* view = component->createView("editor");
    void* parent = handleOf(host.window);

    EXPECT_EQ(view->attached(parent, kPlatformTypeX11EmbedWindowID), kResultFalse); // no frame
    RecordingFrame frame;                                                           // no run loop
    view->setFrame(&frame);
    EXPECT_EQ(view->attached(parent, kPlatformTypeX11EmbedWindowID), kResultFalse);

    frame.runLoop = &host.loop;
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(view->attached(parent, nullptr), kResultFalse);
    EXPECT_EQ(view->attached(parent, kPlatformTypeHWND), kResultFalse);
    // A window ID that names no window on the display.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(std::uintptr_t{0x1FFFFF}), kPlatformTypeX11EmbedWindowID),
              kResultFalse);
    EXPECT_TRUE(host.window.children().empty());
    EXPECT_TRUE(host.loop.events().empty());
    EXPECT_TRUE(host.loop.timers().empty());

    EXPECT_EQ(view->attached(parent, kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(host.window.children().size(), 1u);
    EXPECT_EQ(view->release(), 0u);
    EXPECT_TRUE(host.window.children().empty());
    EXPECT_TRUE(host.loop.events().empty());
}

TEST_F(X11EditorTest, AttachCreatesOneChildWindowOnTheRunLoop) {
    EXPECT_EQ(host->name(child), kLockedText);
    EXPECT_EQ(host->size(child), std::make_pair(520, 764));
    // The connection's descriptor and the 40-ms repaint.
    ASSERT_EQ(host->loop.events().size(), 1u);
    EXPECT_GE(host->loop.events()[0].fd, 0);
    ASSERT_EQ(host->loop.timers().size(), 1u);
    EXPECT_EQ(host->loop.timers()[0].interval, std::chrono::milliseconds(40));

    EXPECT_EQ(view->attached(parentHandle(), kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(host->window.children().size(), 1u);
    EXPECT_EQ(host->loop.events().size(), 1u);
    EXPECT_EQ(host->loop.timers().size(), 1u);
}

TEST_F(X11EditorTest, TwoViewsEachOnTheRunLoopUntilRemoved) {
    X11Window secondWindow(1300, 70, 600, 800);
    RecordingFrame secondFrame;
    secondFrame.runLoop = &host->loop;
    IPlugView* second = component->createView("editor");
    second->setFrame(&secondFrame);
    ASSERT_EQ(second->attached(handleOf(secondWindow), kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_EQ(secondWindow.children().size(), 1u);
    const xcb_window_t secondChild = secondWindow.children()[0];
    EXPECT_EQ(host->loop.events().size(), 2u);
    EXPECT_EQ(host->loop.timers().size(), 2u);

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(host->window.children().empty());
    EXPECT_EQ(host->loop.events().size(), 1u);
    EXPECT_EQ(host->loop.timers().size(), 1u);
    // The second view still takes input: a click on its lock.
    const int dx = secondWindow.x() - host->window.x(), dy = secondWindow.y() - host->window.y();
    click(dx + 470, dy + 670);
    EXPECT_EQ(host->nameSoon(secondChild, kUnlockedText), kUnlockedText);

    EXPECT_EQ(second->removed(), kResultOk);
    EXPECT_TRUE(secondWindow.children().empty());
    EXPECT_TRUE(host->loop.events().empty());
    EXPECT_TRUE(host->loop.timers().empty());

    // A removed view may be attached again, with a fresh window.
    ASSERT_EQ(view->attached(parentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    child = host->onlyChild();
    EXPECT_NE(child, 0u);
    EXPECT_EQ(host->name(child), kLockedText);
    EXPECT_EQ(second->release(), 0u);
}

TEST_F(X11EditorTest, RemovedDuringADragEndsTheGestureOnceAndFreesThePointer) {
    press(420, 472); // GAIN
    move(420, 452);
    EXPECT_TRUE(host->pointerGrabbed());

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(sameCalls(calls(), {begin(kGainId), perform(kGainId, 0.9), end(kGainId)}));
    EXPECT_TRUE(host->window.children().empty());
    EXPECT_TRUE(host->loop.events().empty());
    EXPECT_TRUE(host->loop.timers().empty());
    EXPECT_FALSE(host->pointerGrabbed()); // the button is still down

    EXPECT_EQ(view->release(), 0u);
    view = nullptr;
    EXPECT_EQ(calls().size(), 3u);
}

TEST_F(X11EditorTest, HostDestroyingItsWindowFirstEndsTheDragAndLeavesTheViewUsable) {
    press(420, 472); // GAIN, gesture open
    host->window.destroy();
    host->settle();
    EXPECT_TRUE(sameCalls(calls(), {begin(kGainId), end(kGainId)}));

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(host->loop.events().empty());
    EXPECT_EQ(calls().size(), 2u);

    X11Window another(130, 70, 600, 800);
    ASSERT_EQ(view->attached(handleOf(another), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(another.children().size(), 1u);
    EXPECT_EQ(view->removed(), kResultOk);
}

// The host hides its window during a drag, which ends the grab, and the button goes up meanwhile:
// the view learns of it at the next pointer event.
TEST_F(X11EditorTest, ReleaseWhileTheGrabWasLostEndsTheDrag) {
    setValue(kGainId, 0.5);
    press(420, 472);
    move(420, 452);
    xcb_unmap_window(host->window.connection(), host->window.window());
    host->settle();
    release();
    xcb_map_window(host->window.connection(), host->window.window());
    host->settle();
    move(420, 412);
    move(420, 372);
    EXPECT_TRUE(sameCalls(calls(), {begin(kGainId), perform(kGainId, 0.6), end(kGainId)}));
}

// Some hosts close the editor as soon as an edit ends, from inside the edit call.
TEST_F(X11EditorTest, HostRemovingTheViewFromInsideAnEdit) {
    struct RemovingHandler : RecordingHandler {
        IPlugView* view = nullptr;
        tresult PLUGIN_API endEdit(ParamID id) override {
            RecordingHandler::endEdit(id);
            view->removed();
            return kResultOk;
        }
    } removing;
    removing.view = view;
    component->setComponentHandler(&removing);
    click(100, 660); // LO-FI
    EXPECT_TRUE(sameCalls(removing.calls, {begin(kLoFiId), perform(kLoFiId, 1.0), end(kLoFiId)}));
    EXPECT_TRUE(host->window.children().empty());
    EXPECT_TRUE(host->loop.events().empty());
    component->setComponentHandler(&handler);
}

TEST_F(X11EditorTest, LastReleaseWhileAttachedLeavesTheRunLoopAndTheComponent) {
    const uint32 withView = references(component);
    press(100, 472); // DRIVE, gesture left open
    EXPECT_EQ(view->release(), 0u);
    view = nullptr;
    EXPECT_TRUE(host->window.children().empty());
    EXPECT_TRUE(host->loop.events().empty());
    EXPECT_TRUE(host->loop.timers().empty());
    EXPECT_TRUE(sameCalls(calls(), {begin(kSlayId), end(kSlayId)}));
    EXPECT_EQ(references(component), withView - 1);
}

} // namespace
} // namespace kt514::vst3::test
