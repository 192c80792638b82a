/*
 * Tests the editor view's life on Windows, from the component's createView through attach, repaint
 * timing, removal and final release. A fresh view answers size and platform queries before it has
 * a window. Attaching creates one child window of a registered class, and each attached view has a
 * timer. The class stays registered while any editor window uses it. Removal, the host destroying
 * its window, and the last release each end an open gesture once, release mouse capture and drop
 * the class when no window is left.
 */
#include "editor_fixture.h"

#include "editor/editor.h"

namespace kt514::vst3::test {
namespace {

constexpr wchar_t kEditorClass[] = L"Norvel_VarnTesk_Editor_010";
constexpr wchar_t kLockedText[] = L"Norvel VarnTesk; manual detents locked";

// The editor's code is linked into this executable, so its window class belongs to this module.
bool editorClassRegistered() {
    // GetClassInfoExW requires cbSize to be set before the call.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    return GetClassInfoExW(GetModuleHandleW(nullptr), kEditorClass, &wc) != 0;
}

// The addRef followed by release leaves the count unchanged and returns it: an object at 3 goes to
// 4, then release returns 3.
template <typename Object> uint32 references(Object* object) {
    object->addRef();
    return object->release();
}

using EditorCreation = ComponentWithEditorTest;

// Only the exact type "editor" makes a view. Case, a trailing space, a suffix, an empty string and
// null all return null.
TEST_F(EditorCreation, OnlyTheEditorViewTypeMakesAView) {
    const struct {
        const char* name;
        bool view;
    } cases[] = {{"editor", true},   {"Editor", false}, {"editor ", false},
                 {"editorx", false}, {"", false},       {nullptr, false}};
    // The baseline is taken once, so a reference leaked by one case makes every later comparison
    // with it fail.
    const uint32 before = references(component);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        IPlugView* view = component->createView(c.name);
        EXPECT_EQ(view != nullptr, c.view);
        if (view) {
            EXPECT_EQ(references(component), before + 1); // the view keeps its component
            // A result of 0 shows the test held the view's only reference.
            EXPECT_EQ(view->release(), 0u);
        }
        EXPECT_EQ(references(component), before);
    }
    EXPECT_EQ(createEditor(nullptr), nullptr);
}

TEST_F(EditorCreation, FreshViewAnswersWithoutAWindow) {
    IPlugView* view = component->createView("editor");
    ASSERT_NE(view, nullptr);

    ViewRect size;
    EXPECT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.left, 0);
    EXPECT_EQ(size.top, 0);
    // 520 by 764 is the size at content scale 1, and matches the child client size checked after
    // attach.
    EXPECT_EQ(size.right, 520);
    EXPECT_EQ(size.bottom, 764);
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
    EXPECT_EQ(view->canResize(), kResultFalse);
    EXPECT_EQ(view->onKeyDown(L'a', 0, 0), kResultFalse);

    // Platform type matching is exact and case sensitive. Only "HWND" is accepted, and null gives
    // kResultFalse rather than an error.
    const struct {
        const char* type;
        tresult result;
    } platforms[] = {{"HWND", kResultTrue},    {"hwnd", kResultFalse},   {"HWND ", kResultFalse},
                     {"NSView", kResultFalse}, {"HIView", kResultFalse}, {"X11EmbedWindowID", kResultFalse},
                     {"", kResultFalse},       {nullptr, kResultFalse}};
    for (const auto& p : platforms) {
        SCOPED_TRACE(p.type ? p.type : "(null)");
        EXPECT_EQ(view->isPlatformTypeSupported(p.type), p.result);
    }

    void* scaling = nullptr;
    // Each successful queryInterface adds a reference, so both queried pointers are released. The
    // final release returning 0 shows that both queries were balanced.
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, &scaling), kResultOk);
    static_cast<IPlugViewContentScaleSupport*>(scaling)->release();
    void* plugView = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugView::iid, &plugView), kResultOk);
    EXPECT_EQ(plugView, view);
    view->release();

    EXPECT_EQ(view->release(), 0u);
}

TEST_F(EditorTest, AttachCreatesOneChildWindowWithItsTimer) {
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    EXPECT_EQ(std::wstring(className), kEditorClass);
    EXPECT_TRUE(editorClassRegistered());
    // Without CS_DBLCLKS on the class, the window would get no double-click messages.
    EXPECT_EQ(GetClassLongPtrW(child, GCL_STYLE) & CS_DBLCLKS, static_cast<ULONG_PTR>(CS_DBLCLKS));
    EXPECT_EQ(windowText(child), kLockedText);
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    EXPECT_EQ(GetParent(child), parent);
    const SIZE size = clientSize(child);
    EXPECT_EQ(size.cx, 520);
    EXPECT_EQ(size.cy, 764);

    // The repaint timer: ID 1, every 40 ms.
    Sleep(60);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, child, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);

    // A second attach, and attaches with bad arguments, create nothing.
    EXPECT_EQ(view->attached(parent, kPlatformTypeHWND), kResultFalse);
    // No next sibling shows that the refused second attach created no second window under the
    // parent.
    EXPECT_EQ(GetWindow(child, GW_HWNDNEXT), nullptr);
    IPlugView* other = component->createView("editor");
    HWND otherParent = createHostWindow();
    // The bad arguments are a null parent, a null type, a wrong-case type and another platform's
    // type. None of them creates a window under otherParent.
    EXPECT_EQ(other->attached(nullptr, kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(other->attached(otherParent, nullptr), kResultFalse);
    EXPECT_EQ(other->attached(otherParent, "hwnd"), kResultFalse);
    EXPECT_EQ(other->attached(otherParent, "NSView"), kResultFalse);
    EXPECT_EQ(editorWindow(otherParent), nullptr);
    other->release();
    DestroyWindow(otherParent);
}

// The timer's ticks to the window within `ms`, each handled as a host's message loop would.
int ticksWithin(HWND window, DWORD ms) {
    // The loop dispatches every message, not only the counted ones, so the editor's timer handler
    // runs and can reset its own interval. The unsigned subtraction stays correct if GetTickCount
    // wraps.
    int ticks = 0;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ticks += msg.hwnd == window && msg.message == WM_TIMER;
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
    return ticks;
}

// With no audio and nothing changing, the editor looks five times a second instead of 25; a host's
// edit shows at the next look and brings the quick pace back.
TEST_F(EditorTest, TimerSlowsAtRestAndQuickensOnAChange) {
    // The first 1.5 s passes the one second of rest, so the pace drops to 200 ms. One second then
    // gives about 5 ticks; 6 allows slack. After the edit, a 400 ms wait covers the slow tick that
    // finds the change. 500 ms at 40 ms gives about 12 ticks, and 7 allows slack.
    ticksWithin(child, 1500);
    EXPECT_LE(ticksWithin(child, 1000), 6);
    setValue(kGainId, 0.8);
    ticksWithin(child, 400); // the next look finds it, on a busy machine too
    EXPECT_GE(ticksWithin(child, 500), 7);
}

TEST_F(EditorTest, TwoViewsShareTheWindowClassUntilTheLastIsRemoved) {
    IPlugView* second = component->createView("editor");
    HWND secondParent = createHostWindow();
    ASSERT_EQ(second->attached(secondParent, kPlatformTypeHWND), kResultOk);
    HWND secondChild = editorWindow(secondParent);
    ASSERT_NE(secondChild, nullptr);
    ASSERT_NE(secondChild, child);

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(IsWindow(child));
    // The class must stay registered here, because the second window still depends on it.
    EXPECT_TRUE(editorClassRegistered());
    // The second window still runs on the class's procedure.
    SendMessageW(secondChild, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(470, 670));
    EXPECT_EQ(windowText(secondChild), L"Norvel VarnTesk; manual detents unlocked");

    EXPECT_EQ(second->removed(), kResultOk);
    EXPECT_FALSE(IsWindow(secondChild));
    // Removing the last editor window unregisters the class.
    EXPECT_FALSE(editorClassRegistered());

    // A removed view may be attached again.
    ASSERT_EQ(view->attached(parent, kPlatformTypeHWND), kResultOk);
    // The old child was destroyed by the removal above, so the handle is refreshed to the new
    // window.
    child = editorWindow(parent);
    EXPECT_NE(child, nullptr);
    EXPECT_TRUE(editorClassRegistered());
    EXPECT_EQ(windowText(child), kLockedText);

    second->release();
    DestroyWindow(secondParent);
}

TEST_F(EditorTest, RemovedDuringADragEndsTheGestureOnce) {
    // The press alone opens the gesture. The 20-unit upward move gives perform(kGainId, 0.9), and
    // the view captures the mouse.
    press(420, 472); // GAIN
    move(420, 452);
    ASSERT_EQ(GetCapture(), child);

    EXPECT_EQ(view->removed(), kResultOk);
    // Removal closes the open gesture with exactly one end, releases capture and destroys the
    // window.
    EXPECT_TRUE(sameCalls(calls(), {begin(kGainId), perform(kGainId, 0.9), end(kGainId)}));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(editorWindow(parent), nullptr);
    EXPECT_FALSE(editorClassRegistered());

    // Nothing is left to end when the view goes.
    EXPECT_EQ(view->release(), 0u);
    view = nullptr;
    // Still three calls: a view already removed sends no second end on release.
    EXPECT_EQ(calls().size(), 3u);
}

TEST_F(EditorTest, HostDestroyingItsWindowFirstLeavesTheViewUsable) {
    // A press without a move sends begin only. Destroying the parent takes the child window with
    // it.
    press(420, 472); // GAIN, gesture open
    DestroyWindow(parent);
    parent = nullptr;
    EXPECT_FALSE(IsWindow(child));

    // A window that now gets the old handle must not be touched by the view.
    HWND stranger = createHostWindow();
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(IsWindow(stranger));
    EXPECT_TRUE(sameCalls(calls(), {begin(kGainId), end(kGainId)}));
    EXPECT_FALSE(editorClassRegistered());

    parent = createHostWindow();
    // The view attaches again to a new parent after its window was destroyed from outside.
    ASSERT_EQ(view->attached(parent, kPlatformTypeHWND), kResultOk);
    child = editorWindow(parent);
    EXPECT_NE(child, nullptr);
    DestroyWindow(stranger);
}

TEST_F(EditorTest, LastReleaseWhileAttachedTakesTheWindowAndTheComponentReference) {
    const uint32 withView = references(component);
    // Pressing on DRIVE opens a kSlayId gesture with begin only.
    press(100, 472); // DRIVE, gesture left open
    // The final release while still attached does everything removal does. It also drops the
    // view's own reference to the component, which leaves the count one below withView.
    EXPECT_EQ(view->release(), 0u);
    view = nullptr;
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(editorClassRegistered());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(sameCalls(calls(), {begin(kSlayId), end(kSlayId)}));
    EXPECT_EQ(references(component), withView - 1);
}

} // namespace
} // namespace kt514::vst3::test
