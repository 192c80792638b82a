// Hosts the plug-in the way a host does (factory, component, "editor" view attached to a top-level
// window, content scale), feeds it audio on a second thread so the meter moves, and saves the
// editor window as PNG pictures at scale 1 and 2.
//
//   editor-shot [--plugin MODULE] [--measure] [--no-audio] OUT_SCALE1.png [OUT_SCALE2.png]
// --measure prints the median time of 50 repaints at each scale, with the meter moving and with a knob moving.
// --no-audio plays nothing, so the meter rests and the pictures show only the defaults (the bundle's snapshots).

#include <windows.h>

#include <gdiplus.h>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tools/common/png_file.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Host : FUnknown {
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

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
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

template <typename Interface> Interface* query(FUnknown* object) {
    void* obj = nullptr;
    return object->queryInterface(Interface::iid.toTUID(), &obj) == kResultOk ? static_cast<Interface*>(obj) : nullptr;
}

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

} // namespace

int main(int argc, char** argv) {
    std::wstring module = widen(VARNTESK_MODULE_PATH);
    std::vector<std::wstring> outputs;
    bool measure = false, withAudio = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--measure") == 0)
            measure = true;
        else if (std::strcmp(argv[i], "--no-audio") == 0)
            withAudio = false;
        else if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc)
            module = widen(argv[++i]);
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

    HMODULE library = LoadLibraryW(module.c_str());
    if (!library)
        return fail("cannot load the plug-in module");
    auto initDll = reinterpret_cast<bool (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "InitDll")));
    auto exitDll = reinterpret_cast<bool (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "ExitDll")));
    auto getFactory = reinterpret_cast<IPluginFactory*(PLUGIN_API*)()>(
        reinterpret_cast<void*>(GetProcAddress(library, "GetPluginFactory")));
    if (!initDll || !exitDll || !getFactory || !initDll())
        return fail("the module lacks its entry points");
    IPluginFactory* factory = getFactory();
    PClassInfo info{};
    void* obj = nullptr;
    if (!factory || factory->getClassInfo(0, &info) != kResultOk ||
        factory->createInstance(info.cid, IComponent::iid.toTUID(), &obj) != kResultOk)
        return fail("the factory made no component");
    auto* component = static_cast<IComponent*>(obj);
    IAudioProcessor* processor = query<IAudioProcessor>(component);
    IEditController* controller = query<IEditController>(component);
    Host host;
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    ProcessSetup setup{kRealtime, kSample64, 480, 48000};
    if (!processor || !controller || component->initialize(&host) != kResultOk ||
        processor->setBusArrangements(&stereo, 1, &stereo, 1) != kResultTrue ||
        processor->setupProcessing(setup) != kResultOk || component->setActive(true) != kResultOk)
        return fail("the component refused its set-up");

    // A drum-like burst every half second over a quiet tone, in real time; with --no-audio the thread ends at once.
    std::atomic<bool> running{withAudio};
    std::thread audio([&] {
        std::vector<double> left(480), right(480);
        double* channels[2] = {left.data(), right.data()};
        AudioBusBuffers bus;
        bus.numChannels = 2;
        bus.channelBuffers64 = channels;
        ProcessData data;
        data.symbolicSampleSize = kSample64;
        data.numSamples = 480;
        data.numInputs = data.numOutputs = 1;
        data.inputs = data.outputs = &bus;
        for (long frame = 0; running; frame += 480) {
            for (int i = 0; i < 480; ++i) {
                const double t = (frame + i) / 48000.0, beat = std::fmod(t, 0.5);
                left[i] = right[i] =
                    0.05 * std::sin(kTwoPi * 220 * t) + 0.9 * std::exp(-beat * 18) * std::sin(kTwoPi * 70 * beat);
            }
            processor->process(data);
            Sleep(10);
        }
    });

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"EditorShotHost";
    RegisterClassW(&windowClass);
    Frame frame;
    frame.window = CreateWindowW(L"EditorShotHost", L"editor-shot", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 900,
                                 nullptr, nullptr, windowClass.hInstance, nullptr);

    int status = 0;
    IPlugView* view = controller->createView(ViewType::kEditor);
    IPlugViewContentScaleSupport* scaling = view ? query<IPlugViewContentScaleSupport>(view) : nullptr;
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
                            scales[i], meterOnly, medianPaintMs(child, 50, controller));
            }
            if (!savePicture(GetWindow(frame.window, GW_CHILD), outputs[i]))
                status = fail("cannot write the picture");
        }
        view->removed();
    }
    running = false;
    audio.join();
    if (scaling)
        scaling->release();
    if (view)
        view->release();
    DestroyWindow(frame.window);
    component->setActive(false);
    component->terminate();
    controller->release();
    processor->release();
    component->release();
    factory->release();
    exitDll();
    FreeLibrary(library);
    Gdiplus::GdiplusShutdown(gdiToken);
    return status;
}
