// Hosts the plug-in the way a host does (factory, component, "editor" view attached to a top-level
// window, content scale), feeds it audio on a second thread so the meter moves, and saves the
// editor window as PNG pictures at scale 1 and 2.
//
//   editor-shot [--plugin MODULE] [--measure] [--no-audio] OUT_SCALE1.png [OUT_SCALE2.png]
// --measure prints the median time of 50 repaints at each scale, with the meter moving and with a knob moving.
// --no-audio plays nothing, so the meter rests and the pictures show only the defaults (the bundle's snapshots).

#include <windows.h>

#include <gdiplus.h>

#include "host/audio_block.h"
#include "host/module.h"
#include "host/plugin_instance.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "tools/common/png_file.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using norvel::host::Owned;
using norvel::host::query;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSampleRate = 48000;
constexpr int32 kBlock = 480;

// Resizes the top-level window to whatever the view asks for.
struct Frame : IPlugFrame {
    HWND window = nullptr;
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* size) override {
        RECT r{0, 0, size->getWidth(), size->getHeight()};
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
        SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
        return view->onSize(size);
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    NORVEL_HOST_UNCOUNTED
};

void pump(int milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    while (static_cast<int>(end - GetTickCount()) > 0) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            Sleep(5);
        }
    }
}

// Median time of one full repaint of the editor window, in milliseconds; with a controller, each
// paint follows a change of the Gain value, as during a drag or automation.
double medianPaintMs(HWND child, int paints, IEditController* changing = nullptr) {
    RECT client{};
    GetClientRect(child, &client);
    HDC screen = GetDC(child);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::vector<double> times;
    LARGE_INTEGER frequency, start, stop;
    QueryPerformanceFrequency(&frequency);
    for (int i = 0; i < paints; ++i) {
        if (changing)
            changing->setParamNormalized(0, (i % 10) / 10.0);
        QueryPerformanceCounter(&start);
        SendMessageW(child, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        QueryPerformanceCounter(&stop);
        times.push_back(1000.0 * (stop.QuadPart - start.QuadPart) / frequency.QuadPart);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(child, screen);
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The editor's child window, painted into a bitmap through WM_PRINTCLIENT.
bool savePicture(HWND child, const std::wstring& path) {
    RECT client{};
    GetClientRect(child, &client);
    const int width = client.right, height = client.bottom;
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&bitmap);
        HDC dc = g.GetHDC();
        SendMessageW(child, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        g.ReleaseHDC(dc);
    }
    return norvel::tools::savePng(bitmap, path.c_str());
}

std::wstring widen(const char* s) {
    return std::wstring(s, s + std::strlen(s));
}

int fail(const char* what) {
    std::fprintf(stderr, "editor-shot: %s\n", what);
    return 1;
}

// A drum-like burst every half second over a quiet tone, in real time, until told to stop.
void playAudio(IAudioProcessor& processor, const std::atomic<bool>& running) {
    norvel::host::Block<double> block(2, kBlock);
    for (long frame = 0; running; frame += kBlock) {
        for (int i = 0; i < kBlock; ++i) {
            const double t = (frame + i) / kSampleRate, beat = std::fmod(t, 0.5);
            block.in[0][i] = block.in[1][i] =
                0.05 * std::sin(kTwoPi * 220 * t) + 0.9 * std::exp(-beat * 18) * std::sin(kTwoPi * 70 * beat);
        }
        processor.process(block.data);
        Sleep(10);
    }
}

// Opens the instance's editor in a top-level window and saves it at scale 1, then 2.
int shootEditor(IEditController& controller, const std::vector<std::wstring>& outputs, bool measure) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"EditorShotHost";
    RegisterClassW(&windowClass);
    Frame frame;
    frame.window = CreateWindowW(L"EditorShotHost", L"editor-shot", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 900,
                                 nullptr, nullptr, windowClass.hInstance, nullptr);

    int status = 0;
    Owned<IPlugView> view(controller.createView(ViewType::kEditor));
    Owned<IPlugViewContentScaleSupport> scaling(query<IPlugViewContentScaleSupport>(view.get()));
    if (!view || !scaling || view->setFrame(&frame) != kResultTrue ||
        view->attached(frame.window, kPlatformTypeHWND) != kResultOk) {
        status = fail("the editor view could not be opened");
    } else {
        const float scales[] = {1.0f, 2.0f};
        for (size_t i = 0; i < outputs.size() && status == 0; ++i) {
            scaling->setContentScaleFactor(scales[i]);
            pump(1200); // the meter settles on the audio and the timer repaints
            if (measure) {
                const HWND child = GetWindow(frame.window, GW_CHILD);
                const double meterOnly = medianPaintMs(child, 50);
                std::printf("paint at scale %g: median %.2f ms with the meter moving, %.2f ms with a knob moving\n",
                            scales[i], meterOnly, medianPaintMs(child, 50, &controller));
            }
            if (savePicture(GetWindow(frame.window, GW_CHILD), outputs[i]))
                std::printf("wrote %ls\n", outputs[i].c_str());
            else
                status = fail("cannot write the picture");
        }
        view->removed();
    }
    scaling.reset();
    view.reset();
    DestroyWindow(frame.window);
    return status;
}

// The factory's audio effect set up for 48 kHz stereo, its editor shot with audio playing (or not).
int shootPlugin(IPluginFactory& factory, const std::vector<std::wstring>& outputs, bool measure, bool withAudio) {
    norvel::host::PluginInstance instance(factory);
    if (!instance.component)
        return fail("the factory made no component");
    if (!instance.controller || !instance.prepare(kSampleRate, kSample64, 2, kBlock))
        return fail("the component refused its set-up");
    std::atomic<bool> running{withAudio};
    std::thread audio(playAudio, std::ref(*instance.processor), std::cref(running));
    const int status = shootEditor(*instance.controller, outputs, measure);
    running = false;
    audio.join();
    return status;
}

int shoot(const std::string& modulePath, const std::vector<std::wstring>& outputs, bool measure, bool withAudio) {
    using norvel::host::Module;
    Module module(modulePath);
    if (!module.loaded())
        return fail("cannot load the plug-in module");
    if (!module.symbol<void (*)()>(Module::kExitName) || !module.symbol<void (*)()>(Module::kFactoryName) ||
        !module.enter())
        return fail("the module lacks its entry points");
    Owned<IPluginFactory> factory(module.factory());
    const int status =
        factory ? shootPlugin(*factory, outputs, measure, withAudio) : fail("the factory made no component");
    factory.reset();
    module.exit();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::string module = VARNTESK_MODULE_PATH;
    std::vector<std::wstring> outputs;
    bool measure = false, withAudio = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--measure") == 0)
            measure = true;
        else if (std::strcmp(argv[i], "--no-audio") == 0)
            withAudio = false;
        else if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc)
            module = argv[++i];
        else
            outputs.push_back(widen(argv[i]));
    }
    if (outputs.empty() || outputs.size() > 2) {
        std::fprintf(stderr,
                     "usage: editor-shot [--plugin MODULE] [--measure] [--no-audio] OUT_SCALE1.png [OUT_SCALE2.png]\n");
        return 2;
    }

    Gdiplus::GdiplusStartupInput gdiInput;
    ULONG_PTR gdiToken = 0;
    Gdiplus::GdiplusStartup(&gdiToken, &gdiInput, nullptr);
    const int status = shoot(module, outputs, measure, withAudio);
    Gdiplus::GdiplusShutdown(gdiToken);
    return status;
}
