/*
 * Win32 helpers for the editor tests. A window class registered once gives a top-level window that
 * stands in for the host frame, and EditorTest attaches the view to it and sends mouse and
 * keyboard messages straight to the editor's child window. Pictures are printed through
 * WM_PRINTCLIENT into a DIB section filled beforehand with an unpainted colour, copied into a
 * Shot, and compared pixel by pixel. SetUp connects the handler before it creates and attaches the
 * view, then finds the child window.
 */
#include "editor_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kt514::vst3::test {

HWND createHostWindow() {
    static const wchar_t kClass[] = L"VarnTeskTestHostWindow";
    // The static initialiser registers the class only once per process; if that registration
    // fails, every call returns null.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    // Away from the screen's origin, so that screen and client coordinates differ. Not shown: under
    // Wine without a window manager, destroying a shown top-level window waits about 2 s.
    return CreateWindowExW(0, kClass, L"host", WS_OVERLAPPEDWINDOW, 130, 70, 1120, 840, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

HWND editorWindow(HWND parent) {
    // GW_CHILD gives the child at the top of the Z order, or null when the window has none.
    return GetWindow(parent, GW_CHILD);
}

std::wstring windowText(HWND window) {
    wchar_t text[256] = {};
    // Text longer than 255 characters is cut off; the buffer always ends in a terminating zero.
    GetWindowTextW(window, text, 256);
    return text;
}

SIZE clientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

PrintTarget::PrintTarget(int width, int height) : width(width), height(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so pixels[y * width + x] is the same pixel that
    // Shot::rgb reads.
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // On any failure, pixels stays null and valid() returns false; the destructor frees whatever
    // was created.
    if (!dc || !bitmap || !bits)
        return;
    // The previous object is kept so it can be selected back before the bitmap is deleted.
    previous = SelectObject(dc, bitmap);
    pixels = static_cast<std::uint32_t*>(bits);
    std::fill_n(pixels, static_cast<size_t>(width) * height, kUnpainted);
}

PrintTarget::~PrintTarget() {
    if (previous)
        SelectObject(dc, previous);
    if (bitmap)
        DeleteObject(bitmap);
    if (dc)
        DeleteDC(dc);
}

void PrintTarget::print(HWND window) {
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // Flushes GDI's batched drawing, so the DIB memory holds the picture before the pixels are
    // read.
    GdiFlush();
}

Shot shoot(HWND window) {
    Shot shot;
    const SIZE size = clientSize(window);
    PrintTarget target(size.cx, size.cy);
    // A zero-size client area lands here too, and it yields an empty Shot.
    if (!target.valid()) {
        ADD_FAILURE() << "no DIB section of " << size.cx << " x " << size.cy;
        return shot;
    }
    target.print(window);
    shot.width = size.cx;
    shot.height = size.cy;
    // The pixels are copied because the target deletes its bitmap when it goes out of scope.
    shot.pixels.assign(target.pixels, target.pixels + static_cast<size_t>(size.cx) * size.cy);
    return shot;
}

Area differences(const Shot& a, const Shot& b, const Area& within) {
    // The box starts inverted: for a within of {0, 0, 100, 50}, it is {100, 50, -1, -1}, so right
    // < left when no pixel differs.
    Area box{within.right, within.bottom, within.left - 1, within.top - 1};
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x)
            if (a.rgb(x, y) != b.rgb(x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                // The + 1 keeps the box half-open: a single differing pixel at (5, 7) gives {5, 7,
                // 6, 8}.
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

int brightPixels(const Shot& shot, const Area& area, int level) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const std::uint32_t c = shot.rgb(x, y);
            // The shifts bind tighter than the &, so this reads red, then green, then blue. Each
            // must be strictly above the level.
            if (static_cast<int>(c >> 16 & 0xFF) > level && static_cast<int>(c >> 8 & 0xFF) > level &&
                static_cast<int>(c & 0xFF) > level)
                ++count;
        }
    return count;
}

void EditorTest::SetUp() {
    ComponentWithEditorTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(component->setComponentHandler(&handler), kResultTrue);
    parent = createHostWindow();
    ASSERT_NE(parent, nullptr);
    view = component->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->attached(parent, kPlatformTypeHWND), kResultOk);
    child = editorWindow(parent);
    ASSERT_NE(child, nullptr);
}

void EditorTest::TearDown() {
    // Clears the keyboard state, so keys held in one test never reach the next.
    holdKeys({});
    if (view)
        view->release();
    if (parent)
        DestroyWindow(parent);
    component->setComponentHandler(nullptr);
    ComponentTest::TearDown();
}

void EditorTest::press(int x, int y) {
    handler.beforeInput();
    SendMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}
void EditorTest::move(int x, int y) {
    handler.beforeInput();
    SendMessageW(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
}
void EditorTest::release(int x, int y) {
    handler.beforeInput();
    SendMessageW(child, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}
void EditorTest::click(int x, int y) {
    press(x, y);
    release(x, y);
}
void EditorTest::doubleClick(int x, int y) {
    click(x, y);
    handler.beforeInput();
    // Windows sends the second press as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN, so no second
    // down message goes out.
    SendMessageW(child, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    release(x, y);
}
void EditorTest::wheel(int x, int y, int delta) {
    handler.beforeInput();
    POINT p{x, y};
    ClientToScreen(child, &p);
    // The cast through short keeps a negative delta's bits in the high word: -120 becomes 0xFF88.
    SendMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                 MAKELPARAM(p.x, p.y));
}
void EditorTest::holdKeys(std::initializer_list<int> keys) {
    BYTE state[256] = {};
    // The high bit 0x80 marks a key as down in the state array.
    for (int key : keys)
        state[key] = 0x80;
    SetKeyboardState(state);
}

} // namespace kt514::vst3::test
