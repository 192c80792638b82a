#include "x11_editor_fixture.h"

#include <chrono>
#include <cstdint>
#include <vector>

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

// A view attached by hand to a host window embedded in each of the ways hosts do.
class X11Attach : public ComponentWithEditorTest, public ::testing::WithParamInterface<Embedding> {};

// The view lives on the host's run loop, which only the plug frame can give it.
TEST_P(X11Attach, AttachNeedsAParentAndTheHostsRunLoop) {
    X11Host host(GetParam());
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
    EXPECT_EQ(host.viewHandlers(), 0u);
    EXPECT_TRUE(host.loop.timers().empty());

    EXPECT_EQ(view->attached(parent, kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(host.window.children().size(), 1u);
    EXPECT_EQ(view->release(), 0u);
    EXPECT_TRUE(host.window.children().empty());
    EXPECT_EQ(host.viewHandlers(), 0u);
    host.settle();
    EXPECT_EQ(host.embedder.refusal(), ""); // a child gone before the host looked is no child to refuse
}

// An XEmbed embedder looks at a new child once: by then it must carry _XEMBED_INFO (version 0, not
// mapped) and be unmapped; the embedder maps it. A host that watches nothing never will, so there the
// view shows itself at once.
TEST_P(X11Attach, TheWindowWaitsForItsEmbedderAndAppearsInEveryHost) {
    X11Host host(GetParam());
    RecordingFrame frame;
    frame.runLoop = &host.loop;
    IPlugView* view = component->createView("editor");
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(handleOf(host.window), kPlatformTypeX11EmbedWindowID), kResultOk);
    const xcb_window_t child = host.onlyChild();
    ASSERT_NE(child, 0u);
    if (GetParam() != Embedding::None) {
        EXPECT_EQ(host.embedInfo(child), (std::vector<std::uint32_t>{0, 0}));
        EXPECT_FALSE(host.mapped(child));
    }
    host.settle(); // the host's events only: no repaint tick yet
    EXPECT_TRUE(host.mappedSoon(child));
    EXPECT_EQ(host.embedder.refusal(), "");
    EXPECT_EQ(host.embedInfo(child).size(), 2u);
    EXPECT_EQ(view->release(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, X11Attach, ::testing::ValuesIn(kEmbeddings),
                         [](const ::testing::TestParamInfo<Embedding>& info) {
                             return std::string(norvel::host::nameOf(info.param));
                         });

// A host whose window watches for children but knows no XEmbed (a toolkit's window): the view maps its
// window when the host sets XEMBED_MAPPED in _XEMBED_INFO, as some hosts do, or else after a few ticks.
TEST_F(ComponentWithEditorTest, AHostThatWatchesButDoesNotEmbedStillShowsTheWindow) {
    for (const bool hostSetsMapped : {true, false}) {
        SCOPED_TRACE(hostSetsMapped ? "the host sets XEMBED_MAPPED" : "the host does nothing");
        X11Host host(Embedding::WatchOnly);
        RecordingFrame frame;
        frame.runLoop = &host.loop;
        IPlugView* view = component->createView("editor");
        view->setFrame(&frame);
        ASSERT_EQ(view->attached(handleOf(host.window), kPlatformTypeX11EmbedWindowID), kResultOk);
        const xcb_window_t child = host.onlyChild();
        host.settle();
        EXPECT_FALSE(host.mapped(child));
        if (hostSetsMapped) {
            host.setEmbedInfo(child, {0, 1});
            EXPECT_TRUE(host.mappedSoon(child)); // the host's events only: no repaint tick
        } else {
            host.loop.runFor(std::chrono::milliseconds(100));
            EXPECT_FALSE(host.mapped(child)) << "mapped before an embedder had its chance";
            for (int tries = 0; tries < 40 && !host.mapped(child); ++tries)
                host.loop.runFor(std::chrono::milliseconds(50));
            EXPECT_TRUE(host.mapped(child));
        }
        EXPECT_EQ(view->release(), 0u);
    }
}

// The strict embedder refuses what the reference host refuses, so that a view that would not open
// there fails here.
TEST(X11StrictEmbedder, RefusesAChildWithoutEmbedInfoOrAlreadyMapped) {
    const struct {
        const char* what;
        bool info, mapped;
        const char* refusal;
    } cases[] = {
        {"no _XEMBED_INFO", false, false, "XGetWindowProperty for _XEMBED_INFO failed"},
        {"mapped", true, true, "Window already mapped error"},
        {"as a view must be", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        X11Host host(Embedding::StrictXEmbed);
        ASSERT_TRUE(host.valid());
        xcb_connection_t* connection = host.window.connection();
        const xcb_window_t child = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, child, host.window.window(), 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (c.info)
            host.setEmbedInfo(child, {0, 0});
        if (c.mapped)
            xcb_map_window(connection, child);
        host.settle();
        EXPECT_EQ(host.embedder.refusal(), c.refusal);
        EXPECT_EQ(c.info ? host.mappedSoon(child) : host.mapped(child), c.info);
    }
}

TEST_P(X11EditorTest, AttachCreatesOneChildWindowOnTheRunLoop) {
    EXPECT_EQ(host->name(child), kLockedText);
    EXPECT_EQ(host->size(child), std::make_pair(520, 764));
    // The connection's descriptor and the 40-ms repaint.
    ASSERT_EQ(host->viewHandlers(), 1u);
    EXPECT_GE(host->loop.events().back().fd, 0);
    ASSERT_EQ(host->loop.timers().size(), 1u);
    EXPECT_EQ(host->loop.timers()[0].interval, std::chrono::milliseconds(40));

    EXPECT_EQ(view->attached(parentHandle(), kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(host->window.children().size(), 1u);
    EXPECT_EQ(host->viewHandlers(), 1u);
    EXPECT_EQ(host->loop.timers().size(), 1u);
}

TEST_P(X11EditorTest, TwoViewsEachOnTheRunLoopUntilRemoved) {
    X11Window secondWindow(1300, 70, 600, 800);
    X11Embedder secondEmbedder(secondWindow, host->loop, GetParam().embedding);
    RecordingFrame secondFrame;
    secondFrame.runLoop = &host->loop;
    IPlugView* second = component->createView("editor");
    second->setFrame(&secondFrame);
    ASSERT_EQ(second->attached(handleOf(secondWindow), kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_EQ(secondWindow.children().size(), 1u);
    const xcb_window_t secondChild = secondWindow.children()[0];
    EXPECT_TRUE(host->mappedSoon(secondChild));
    EXPECT_EQ(host->viewHandlers(), 2u);
    EXPECT_EQ(host->loop.timers().size(), 2u);

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(host->window.children().empty());
    EXPECT_EQ(host->viewHandlers(), 1u);
    EXPECT_EQ(host->loop.timers().size(), 1u);
    // The second view still takes input: a click on its lock.
    const int dx = secondWindow.x() - host->window.x(), dy = secondWindow.y() - host->window.y();
    click(dx + 470, dy + 670);
    EXPECT_EQ(host->nameSoon(secondChild, kUnlockedText), kUnlockedText);

    EXPECT_EQ(second->removed(), kResultOk);
    EXPECT_TRUE(secondWindow.children().empty());
    EXPECT_EQ(host->viewHandlers(), 0u);
    EXPECT_TRUE(host->loop.timers().empty());

    // A removed view may be attached again, with a fresh window.
    ASSERT_EQ(view->attached(parentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    child = host->onlyChild();
    EXPECT_NE(child, 0u);
    EXPECT_EQ(host->name(child), kLockedText);
    EXPECT_TRUE(host->mappedSoon(child));
    EXPECT_EQ(host->embedder.refusal(), "");
    EXPECT_EQ(second->release(), 0u);
}

TEST_P(X11EditorTest, RemovedDuringADragEndsTheGestureOnceAndFreesThePointer) {
    press(420, 472); // GAIN
    move(420, 452);
    EXPECT_TRUE(host->pointerGrabbed());

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(sameCalls(calls(), {begin(kGainId), perform(kGainId, 0.9), end(kGainId)}));
    EXPECT_TRUE(host->window.children().empty());
    EXPECT_EQ(host->viewHandlers(), 0u);
    EXPECT_TRUE(host->loop.timers().empty());
    EXPECT_FALSE(host->pointerGrabbed()); // the button is still down

    EXPECT_EQ(view->release(), 0u);
    view = nullptr;
    EXPECT_EQ(calls().size(), 3u);
}

TEST_P(X11EditorTest, HostDestroyingItsWindowFirstEndsTheDragAndLeavesTheViewUsable) {
    press(420, 472); // GAIN, gesture open
    host->window.destroy();
    host->settle();
    EXPECT_TRUE(sameCalls(calls(), {begin(kGainId), end(kGainId)}));

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(host->viewHandlers(), 0u);
    EXPECT_EQ(calls().size(), 2u);

    X11Window another(130, 70, 600, 800);
    X11Embedder anotherEmbedder(another, host->loop, GetParam().embedding);
    ASSERT_EQ(view->attached(handleOf(another), kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_EQ(another.children().size(), 1u);
    EXPECT_TRUE(host->mappedSoon(another.children()[0]));
    EXPECT_EQ(anotherEmbedder.refusal(), "");
    EXPECT_EQ(view->removed(), kResultOk);
}

// The host hides its window during a drag, which ends the grab, and the button goes up meanwhile:
// the view learns of it at the next pointer event.
TEST_P(X11EditorTest, ReleaseWhileTheGrabWasLostEndsTheDrag) {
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
TEST_P(X11EditorTest, HostRemovingTheViewFromInsideAnEdit) {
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
    EXPECT_EQ(host->viewHandlers(), 0u);
    component->setComponentHandler(&handler);
}

TEST_P(X11EditorTest, LastReleaseWhileAttachedLeavesTheRunLoopAndTheComponent) {
    const uint32 withView = references(component);
    press(100, 472); // DRIVE, gesture left open
    EXPECT_EQ(view->release(), 0u);
    view = nullptr;
    EXPECT_TRUE(host->window.children().empty());
    EXPECT_EQ(host->viewHandlers(), 0u);
    EXPECT_TRUE(host->loop.timers().empty());
    EXPECT_TRUE(sameCalls(calls(), {begin(kSlayId), end(kSlayId)}));
    EXPECT_EQ(references(component), withView - 1);
}

INSTANTIATE_TEST_SUITE_P(Hosts, X11EditorTest, ::testing::ValuesIn(everyEmbedding()), hostKindName);

} // namespace
} // namespace kt514::vst3::test
