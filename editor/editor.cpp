// The editor view: a Win32 child window in the host's window, painted with GDI+ 25 times a second,
// turning mouse gestures into host edits (beginEdit, performEdit, endEdit).

#include "editor/editor.h"

#include "design/manual_detent.h"
#include "editor/editor_frames.h"
#include "editor/editor_layout.h"
#include "plugin/component.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/common/pluginview.h"

#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

namespace kt514::vst3 {
namespace {

using namespace Steinberg;
using norvel::design::clamp01;

constexpr ParamID kNoParam = 0xFFFFFFFF;
constexpr wchar_t kWindowClass[] = L"Norvel_VarnTesk_Editor_010";
constexpr wchar_t kLockedText[] = L"Norvel VarnTesk; manual detents locked";
constexpr wchar_t kUnlockedText[] = L"Norvel VarnTesk; manual detents unlocked";
constexpr UINT_PTR kRepaintTimer = 1;
constexpr UINT kRepaintMs = 40;
constexpr int kWheelNotch = 120;
// The largest view served is the design at the largest content scale; that bounds what the cached
// layers of a frame take (about 25 MB each).
constexpr float kLargestContentScale = 4.0f;
constexpr int kLargestWidth = static_cast<int>(kDesignWidth * kLargestContentScale);
constexpr int kLargestHeight = static_cast<int>(kDesignHeight * kLargestContentScale);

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

double roundToTenth(double v) {
    return std::round(std::max(0.0, v) * 10.0) / 10.0;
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

class Editor : public CPluginView, public IPlugViewContentScaleSupport {
public:
    explicit Editor(Component* owner) : component(owner) {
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
        window = CreateWindowExW(0, kWindowClass, kLockedText, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                 rect.right - rect.left, rect.bottom - rect.top, static_cast<HWND>(parent), nullptr,
                                 instance, this);
        if (!window)
            return kResultFalse;
        systemWindow = parent;
        SetTimer(window, kRepaintTimer, kRepaintMs, nullptr);
        return kResultOk;
    }

    tresult PLUGIN_API removed() override {
        endGesture();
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

    tresult PLUGIN_API onSize(ViewRect* size) override {
        if (!size)
            return kInvalidArgument;
        const tresult fit = fits(*size);
        if (fit == kResultOk)
            applySize(*size);
        return fit;
    }

    tresult PLUGIN_API checkSizeConstraint(ViewRect* proposal) override {
        if (!proposal)
            return kInvalidArgument;
        proposal->right = proposal->left + static_cast<int32>(std::round(scale * kDesignWidth));
        proposal->bottom = proposal->top + static_cast<int32>(std::round(scale * kDesignHeight));
        return kResultOk;
    }

    tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override {
        if (!std::isfinite(factor) || factor < 0.5f || factor > kLargestContentScale)
            return kInvalidArgument;
        ViewRect proposal(0, 0, static_cast<int32>(std::round(kDesignWidth * factor)),
                          static_cast<int32>(std::round(kDesignHeight * factor)));
        if (plugFrame && plugFrame->resizeView(this, &proposal) != kResultOk)
            return kResultFalse;
        const tresult fit = fits(proposal);
        if (fit == kResultOk)
            applySize(proposal);
        return fit;
    }

    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // kInvalidArgument for an empty rectangle, kResultFalse for one larger than the view serves.
    static tresult fits(const ViewRect& size) {
        const int64 width = int64(size.right) - size.left, height = int64(size.bottom) - size.top;
        if (width <= 0 || height <= 0)
            return kInvalidArgument;
        return width <= kLargestWidth && height <= kLargestHeight ? kResultOk : kResultFalse;
    }

    void applySize(const ViewRect& size) {
        rect = size;
        const int width = size.right - size.left, height = size.bottom - size.top;
        scale = std::min(width / static_cast<double>(kDesignWidth), height / static_cast<double>(kDesignHeight));
        if (window) {
            SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
            invalidate();
        }
    }

    void invalidate() { InvalidateRect(window, nullptr, FALSE); }

    double value(ParamID id) const { return component->getParamNormalized(id); }

    EditorPicture picture() const {
        EditorPicture p;
        for (ParamID id = 0; id < 8; ++id)
            p.values[id] = value(id);
        p.meterMode = meterDisplayMode(p.values[kMeterModeId]);
        Component::MeterSnapshot snapshot;
        const bool consistent = component->readMeterSnapshot(snapshot);
        const auto now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        p.reading = meterReading(consistent, snapshot.mode, snapshot.timeMs, snapshot.decibels, p.meterMode, now);
        p.locked = locked;
        return p;
    }

    // The window only ever receives a finished frame, in one copy.
    void paint(HDC dc) {
        RECT client{};
        GetClientRect(window, &client);
        // A host may size the window itself past what onSize accepts; the view draws what it serves.
        const int width = std::min(static_cast<int>(client.right - client.left), kLargestWidth);
        const int height = std::min(static_cast<int>(client.bottom - client.top), kLargestHeight);
        if (width < 1 || height < 1)
            return;
        const std::uint32_t* pixels = frames.render(width, height, scale, picture());
        if (!pixels)
            return; // out of memory: nothing drawn this time
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, pixels, &info, DIB_RGB_COLORS);
    }

    void endGesture() {
        if (dragParam == kNoParam)
            return;
        const ParamID id = dragParam;
        dragParam = kNoParam;
        component->endEdit(id);
    }

    void beginGesture(ParamID id) {
        endGesture();
        dragParam = id;
        component->beginEdit(id);
        detent.raw = detent.last = clamp01(value(id));
        bodyPosition = value(id);
    }

    // Inside an open gesture: stores a value and reports what the component holds after it.
    void set(ParamID id, double v) {
        component->setParamNormalized(id, clamp01(v));
        component->performEdit(id, value(id));
        invalidate();
    }

    void one(ParamID id, double v) {
        beginGesture(id);
        set(id, v);
        endGesture();
    }

    // The knob or BODY slider under a point, or kNoParam.
    static ParamID dragTarget(float x, float y) {
        for (const KnobSpec& knob : knobs)
            if (knob.region().contains(x, y))
                return knob.id;
        return kBodyRegion.contains(x, y) ? kBodyId : kNoParam;
    }

    static double defaultValue(ParamID id) { return kRuntimeDefaults[slotOf(id)]; }

    void down(float x, float y, bool reset) {
        if (kLockRegion.contains(x, y)) {
            locked = !locked;
            detent.engaged = locked;
            wheelRemainder = 0;
            SetWindowTextW(window, locked ? kLockedText : kUnlockedText);
            invalidate();
            return;
        }
        if (kLoFiButton.contains(x, y)) {
            one(kLoFiId, value(kLoFiId) >= 0.5 ? 0.0 : 1.0);
            return;
        }
        for (const MeterButton& button : kMeterButtons) {
            if (button.region.contains(x, y)) {
                one(kMeterModeId, button.value);
                return;
            }
        }
        const ParamID target = dragTarget(x, y);
        if (target == kNoParam)
            return;
        if (reset) {
            one(target, defaultValue(target));
            return;
        }
        beginGesture(target);
        lastX = x;
        lastY = y;
        SetCapture(window);
        if (target == kBodyId) {
            // The thumb jumps to the press.
            double p = clamp01((x - kBodyTrackLeft) / kBodyTrackLength);
            bodyPosition = p;
            if (locked)
                p = roundToTenth(p);
            set(kBodyId, p);
            detent.last = clamp01(value(kBodyId));
        }
    }

    void drag(float x, float y) {
        if (dragParam == kNoParam)
            return;
        double v;
        if (dragParam == kBodyId) {
            bodyPosition = std::clamp((x - lastX) / kBodyTrackLength + bodyPosition, 0.0, 1.0);
            v = locked ? std::round(bodyPosition * 10.0) / 10.0 : bodyPosition;
        } else {
            v = detent.drag(value(dragParam), lastY - y, keyHeld(VK_SHIFT));
        }
        set(dragParam, v);
        detent.last = clamp01(value(dragParam));
        lastX = x;
        lastY = y;
    }

    void wheel(float x, float y, int delta) {
        const ParamID target = dragTarget(x, y);
        if (target == kNoParam)
            return;
        double v = clamp01(value(target));
        detent.last = detent.raw = v;
        if (detent.engaged) {
            const int s = wheelRemainder + delta;
            const int q = s / kWheelNotch; // truncates toward zero, so the remainder keeps the sign of s
            wheelRemainder = s - kWheelNotch * q;
            if (s >= kWheelNotch || s <= -kWheelNotch)
                v = roundToTenth(clamp01((q + std::round(v * 10.0)) / 10.0));
        } else {
            const double step = keyHeld(VK_SHIFT) ? 0.001 : 0.01;
            v = clamp01(static_cast<double>(delta) / kWheelNotch * step + v);
        }
        one(target, v);
        detent.last = clamp01(value(target));
    }

    // Design units from a client position.
    void toDesign(LPARAM lParam, float& x, float& y) const {
        x = static_cast<float>(GET_X_LPARAM(lParam)) / static_cast<float>(scale);
        y = static_cast<float>(GET_Y_LPARAM(lParam)) / static_cast<float>(scale);
    }

    Component* component;
    HWND window = nullptr;
    HINSTANCE instance = codeModule();
    GdiRuntime gdi;
    EditorFrames frames;
    double scale = 1.0;
    bool locked = true;
    ParamID dragParam = kNoParam;
    float lastX = 0, lastY = 0;
    double bodyPosition = 0;
    norvel::design::ManualDetent detent;
    int32 wheelRemainder = 0;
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
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        editor->paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        editor->paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return 1;
    case WM_TIMER:
        editor->invalidate();
        return 0;
    case WM_MOUSEMOVE:
        editor->toDesign(lParam, x, y);
        editor->drag(x, y);
        return 0;
    case WM_LBUTTONDOWN:
        editor->toDesign(lParam, x, y);
        editor->down(x, y, keyHeld(VK_CONTROL));
        return 0;
    case WM_LBUTTONDBLCLK:
        editor->toDesign(lParam, x, y);
        editor->down(x, y, true);
        return 0;
    case WM_LBUTTONUP:
        editor->endGesture();
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        editor->endGesture();
        return 0;
    case WM_MOUSEWHEEL: {
        // Wheel positions come in screen coordinates.
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &point);
        x = static_cast<float>(point.x) / static_cast<float>(editor->scale);
        y = static_cast<float>(point.y) / static_cast<float>(editor->scale);
        editor->wheel(x, y, GET_WHEEL_DELTA_WPARAM(wParam));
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

IPlugView* createEditor(Component* component) {
    if (!component)
        return nullptr;
    return static_cast<IPlugView*>(new (std::nothrow) Editor(component));
}

} // namespace kt514::vst3
