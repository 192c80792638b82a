// The editor view: a Win32 child window in the host's window. On its timer (RepaintPace), and after
// each edit, it brings its frame up to what the plug-in shows and repaints only the rectangle that
// changed, so an editor at rest costs next to nothing. Its window procedure translates mouse messages into design
// units for the platform-neutral EditorInput, which turns them into host edits.

#include "editor/editor.h"

#include "editor/editor_frames.h"
#include "editor/editor_input.h"
#include "editor/editor_layout.h"
#include "editor/host_view.h"
#include "editor/repaint_pace.h"

#include <windows.h>

#include <gdiplus.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace kt514::vst3 {
namespace {

using namespace Steinberg;

constexpr wchar_t kWindowClass[] = L"Norvel_VarnTesk_Editor_010";
constexpr wchar_t kLockedText[] = L"Norvel VarnTesk; manual detents locked";
constexpr wchar_t kUnlockedText[] = L"Norvel VarnTesk; manual detents unlocked";
constexpr UINT_PTR kRepaintTimer = 1;

// The module that holds this code (the plug-in DLL when shipped). The window class is registered
// under it rather than under the host's executable, so a class left behind by a module that has
// since been unloaded can never be picked up with its stale window procedure.
HINSTANCE codeModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&codeModule), &module);
    return module;
}

bool keyHeld(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

// GDI+ runs for as long as a view is open.
class GdiRuntime {
public:
    GdiRuntime() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ~GdiRuntime() {
        if (token)
            Gdiplus::GdiplusShutdown(token);
    }
    GdiRuntime(const GdiRuntime&) = delete;
    GdiRuntime& operator=(const GdiRuntime&) = delete;

private:
    ULONG_PTR token = 0;
};

class Editor : public HostView, private InputWindow {
public:
    explicit Editor(EditorConnection* owner) : component(owner) {
        component->addRef();
        rect = ViewRect(0, 0, static_cast<int32>(kDesignWidth), static_cast<int32>(kDesignHeight));
    }

    ~Editor() override {
        removed();
        component->release();
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!iid || !obj)
            return kInvalidArgument;
        QUERY_INTERFACE(iid, obj, IPlugViewContentScaleSupport::iid, IPlugViewContentScaleSupport)
        QUERY_INTERFACE(iid, obj, Vst::IParameterFinder::iid, Vst::IParameterFinder)
        QUERY_INTERFACE(iid, obj, IPlugView::iid, IPlugView)
        return CPluginView::queryInterface(iid, obj);
    }
    REFCOUNT_METHODS(CPluginView)

    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override {
        return type && std::strcmp(type, kPlatformTypeHWND) == 0 ? kResultTrue : kResultFalse;
    }

    tresult PLUGIN_API attached(void* parent, FIDString type) override {
        if (!parent || !type || window || std::strcmp(type, kPlatformTypeHWND) != 0)
            return kResultFalse;
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = &Editor::proc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kWindowClass;
        RegisterClassExW(&windowClass); // already there while another view is open: that one serves
        // The text says the lock's state, which a view keeps when the host removes and attaches it again.
        window = CreateWindowExW(0, kWindowClass, input.locked() ? kLockedText : kUnlockedText,
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, rect.right - rect.left,
                                 rect.bottom - rect.top, static_cast<HWND>(parent), nullptr, instance, this);
        if (!window)
            return kResultFalse;
        systemWindow = parent;
        pace = RepaintPace();
        setTimer(RepaintPace::kLivelyMs);
        return kResultOk;
    }

    tresult PLUGIN_API removed() override {
        input.endGesture();
        if (window) {
            KillTimer(window, kRepaintTimer);
            if (GetCapture() == window)
                ReleaseCapture();
            DestroyWindow(window);
            window = nullptr;
        }
        // Also when the host destroyed its window first; fails harmlessly while another view uses the class.
        UnregisterClassW(kWindowClass, instance);
        systemWindow = nullptr;
        return kResultOk;
    }

    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void applySize(const ViewRect& size) override {
        rect = size;
        const int width = size.right - size.left, height = size.bottom - size.top;
        scale = scaleForSize(size);
        if (window) {
            SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
            invalidate();
        }
    }

    void invalidate() { InvalidateRect(window, nullptr, FALSE); }

    // Replacing the timer restarts its count, so only a new interval does.
    void setTimer(int ms) {
        timerMs = ms;
        SetTimer(window, kRepaintTimer, static_cast<UINT>(ms), nullptr);
    }

    // InputWindow
    void captureMouse() override { SetCapture(window); }
    void showLock(bool locked) override { SetWindowTextW(window, locked ? kLockedText : kUnlockedText); }
    void repaint() override { update(); }

    // Brings the frame to what the plug-in shows now and has the window system repaint what changed:
    // at rest, nothing.
    void update() {
        RECT client{};
        GetClientRect(window, &client);
        // A host may size the window itself past what onSize accepts; the view draws what it serves.
        const int width = std::min(static_cast<int>(client.right - client.left), kLargestWidth);
        const int height = std::min(static_cast<int>(client.bottom - client.top), kLargestHeight);
        if (width < 1 || height < 1)
            return;
        const std::int64_t nowMs = steadyNowMs();
        const EditorPicture picture = gatherPicture(*component, input.locked(), nowMs);
        const PixelRect changed = frames.update(width, height, scale, picture);
        if (!changed.empty()) {
            const RECT r{changed.left, changed.top, changed.right, changed.bottom};
            InvalidateRect(window, &r, FALSE);
        }
        const int ms = pace.next(!changed.empty(), picture.reading.valid, nowMs);
        if (ms != timerMs)
            setTimer(ms);
    }

    // Copies the frame's pixels within `area` to the device context: the window only ever receives
    // finished frames.
    void paint(HDC dc, const RECT& area) const {
        const std::uint32_t* pixels = frames.frame();
        const int left = std::max<int>(area.left, 0), top = std::max<int>(area.top, 0);
        const int right = std::min<int>(area.right, frames.width()),
                  bottom = std::min<int>(area.bottom, frames.height());
        if (!pixels || right <= left || bottom <= top)
            return; // out of memory, or outside what the view draws
        // A bitmap of the rows in question, so that its first row is the area's top row.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = frames.width();
        info.bmiHeader.biHeight = -(bottom - top); // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, left, top, right - left, bottom - top, left, 0, 0, bottom - top,
                          pixels + static_cast<std::size_t>(top) * frames.width(), &info, DIB_RGB_COLORS);
    }

    // Design units from a client position.
    void toDesign(LPARAM lParam, float& x, float& y) const {
        x = static_cast<float>(GET_X_LPARAM(lParam)) / static_cast<float>(scale);
        y = static_cast<float>(GET_Y_LPARAM(lParam)) / static_cast<float>(scale);
    }

    EditorConnection* component;
    HWND window = nullptr;
    HINSTANCE instance = codeModule();
    GdiRuntime gdi;
    EditorFrames frames;
    RepaintPace pace;
    int timerMs = 0;
    EditorInput input{*component, *this};
};

LRESULT CALLBACK Editor::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* editor = static_cast<Editor*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        editor->window = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(editor));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    auto* editor = reinterpret_cast<Editor*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!editor)
        return DefWindowProcW(hwnd, message, wParam, lParam);

    float x = 0, y = 0;
    switch (message) {
    case WM_PAINT: {
        editor->update(); // what changed since joins the area to paint
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        editor->paint(dc, ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        editor->update();
        RECT client{};
        GetClientRect(hwnd, &client);
        editor->paint(reinterpret_cast<HDC>(wParam), client);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return 1;
    case WM_TIMER:
        editor->update();
        return 0;
    case WM_MOUSEMOVE:
        editor->toDesign(lParam, x, y);
        editor->input.move(x, y, keyHeld(VK_SHIFT));
        return 0;
    case WM_LBUTTONDOWN:
        editor->toDesign(lParam, x, y);
        editor->input.press(x, y, keyHeld(VK_CONTROL));
        return 0;
    case WM_LBUTTONDBLCLK:
        editor->toDesign(lParam, x, y);
        editor->input.press(x, y, true);
        return 0;
    case WM_LBUTTONUP:
        editor->input.endGesture();
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        // Taking the capture again for the next drag says so too: only losing it to another window ends it.
        if (reinterpret_cast<HWND>(lParam) != hwnd)
            editor->input.endGesture();
        return 0;
    case WM_CANCELMODE:
        editor->input.endGesture();
        return 0;
    case WM_MOUSEWHEEL: {
        // Wheel positions come in screen coordinates.
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &point);
        x = static_cast<float>(point.x) / static_cast<float>(editor->scale);
        y = static_cast<float>(point.y) / static_cast<float>(editor->scale);
        editor->input.wheel(x, y, GET_WHEEL_DELTA_WPARAM(wParam), keyHeld(VK_SHIFT));
        return 0;
    }
    case WM_CONTEXTMENU: {
        // The right button's release brings it, in screen coordinates; from the keyboard it has no
        // position (-1, -1), and the view has no keyboard focus to show a menu for.
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (point.x == -1 && point.y == -1)
            break;
        ScreenToClient(hwnd, &point);
        editor->showHostMenu(*editor->component, editor->input, point.x, point.y);
        return 0;
    }
    case WM_NCDESTROY:
        // A host may destroy its own window, and ours with it, before removing the view: forget the
        // handle then, so that nothing later acts on it (Windows may hand it to another window).
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        editor->window = nullptr;
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

IPlugView* createEditor(EditorConnection* connection) {
    if (!connection)
        return nullptr;
    return static_cast<IPlugView*>(new (std::nothrow) Editor(connection));
}

} // namespace kt514::vst3
