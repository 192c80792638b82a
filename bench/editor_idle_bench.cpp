// editor_idle_bench [SECONDS [MODULE]]: what an open editor costs the host's process (Windows, or Wine).
// Loads the built module as a host does, opens its editor in a top-level window and runs the message
// loop for SECONDS (default 20) twice: at rest (no audio: the meter shows no reading and nothing
// changes), then with music-like audio processed in real time on a thread of its own, so that the
// meter moves. For each it reports the process's CPU time as a share of one core (the audio thread's
// own share given apart), and what the loop handed the editor's window: timer ticks and paints, with
// the time each took and the pixels each paint covered. The X server's share under Wine is not the
// process's: read it from the server's own process while this runs.
#include "host/audio_block.h"
#include "host/module.h"
#include "host/plugin_instance.h"

#include "pluginterfaces/gui/iplugview.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr double kSampleRate = 48000.0;
constexpr int32 kBlock = 480; // 10 ms

double seconds(const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 1e-7;
}

double processCpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return seconds(kernel) + seconds(user);
}

double threadCpuSeconds(HANDLE thread) {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(thread, &created, &exited, &kernel, &user);
    return seconds(kernel) + seconds(user);
}

double nowSeconds() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Time spent dispatching one kind of message to the editor's window.
struct Handled {
    std::vector<double> ms;
    double pixels = 0; // paints: the update rectangles' area
    int count() const { return static_cast<int>(ms.size()); }
    // The median, which a busy machine's preemptions move least.
    double medianMs() {
        if (ms.empty())
            return 0.0;
        std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
        return ms[ms.size() / 2];
    }
    double pixelsEach() const { return ms.empty() ? 0.0 : pixels / static_cast<double>(ms.size()); }
};

struct Figures {
    double wall = 0, cpu = 0, uiCpu = 0, audioCpu = 0;
    Handled ticks, paints;
};

// Runs the message loop for `duration` seconds.
Figures pump(HWND editor, double duration, HANDLE audioThread) {
    Figures f;
    const double cpu0 = processCpuSeconds(), ui0 = threadCpuSeconds(GetCurrentThread());
    const double audio0 = audioThread ? threadCpuSeconds(audioThread) : 0.0;
    const double start = nowSeconds();
    for (double now = start; now - start < duration; now = nowSeconds()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(1000 * (duration - (now - start))) + 1,
                                  QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            Handled* kind = nullptr;
            RECT update{};
            if (message.hwnd == editor && message.message == WM_TIMER)
                kind = &f.ticks;
            if (message.hwnd == editor && message.message == WM_PAINT && GetUpdateRect(editor, &update, FALSE))
                kind = &f.paints;
            const double t0 = nowSeconds();
            TranslateMessage(&message);
            DispatchMessageW(&message);
            if (kind) {
                kind->ms.push_back(1000.0 * (nowSeconds() - t0));
                kind->pixels += static_cast<double>(update.right - update.left) * (update.bottom - update.top);
            }
        }
    }
    f.wall = nowSeconds() - start;
    f.cpu = processCpuSeconds() - cpu0;
    f.uiCpu = threadCpuSeconds(GetCurrentThread()) - ui0;
    f.audioCpu = audioThread ? threadCpuSeconds(audioThread) - audio0 : 0.0;
    return f;
}

void announce(const char* what, double duration) {
    std::printf("%-10s measuring for %g s\n", what, duration);
    std::fflush(stdout);
}

void report(const char* what, Figures f) {
    std::printf("%-10s process %6.3f %% of a core: user-interface thread %6.3f %%, audio thread %6.3f %%\n", what,
                100.0 * f.cpu / f.wall, 100.0 * f.uiCpu / f.wall, 100.0 * f.audioCpu / f.wall);
    std::printf("%-10s %4d ticks, median %6.3f ms; %4d paints, median %6.3f ms, %7.0f pixels each\n", what,
                f.ticks.count(), f.ticks.medianMs(), f.paints.count(), f.paints.medianMs(), f.paints.pixelsEach());
    std::fflush(stdout); // as it happens, for whoever samples the X server alongside
}

// Beats every half second over a quiet tone, as music moves a meter.
void fill(norvel::host::Block<double>& block, long firstFrame) {
    constexpr double kTwoPi = 6.283185307179586;
    for (int32 i = 0; i < kBlock; ++i) {
        const double t = (firstFrame + i) / kSampleRate, beat = std::fmod(t, 0.5);
        block.in[0][i] = block.in[1][i] =
            0.05 * std::sin(kTwoPi * 220 * t) + 0.9 * std::exp(-beat * 18) * std::sin(kTwoPi * 70 * beat);
    }
}

} // namespace

int main(int argc, char** argv) {
    const double duration = argc > 1 ? std::atof(argv[1]) : 20.0;
    const std::string path = argc > 2 ? argv[2] : VARNTESK_MODULE_PATH;
    norvel::host::Module module(path);
    IPluginFactory* factory = module.loaded() && module.enter() ? module.factory() : nullptr;
    if (!factory || duration <= 0) {
        std::fprintf(stderr, "editor_idle_bench: cannot load %s\n", path.c_str());
        return 1;
    }
    int status = 0;
    {
        norvel::host::PluginInstance instance(*factory);
        if (!instance.prepare(kSampleRate, kSample64, 2, kBlock) || !instance.controller) {
            std::fprintf(stderr, "editor_idle_bench: the plug-in refused its set-up\n");
            return 1;
        }
        instance.processor->setProcessing(true);

        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"EditorIdleBenchHost";
        RegisterClassW(&windowClass);
        RECT outer{0, 0, 520, 764};
        AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
        const HWND host = CreateWindowW(windowClass.lpszClassName, L"editor_idle_bench",
                                        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, outer.right - outer.left,
                                        outer.bottom - outer.top, nullptr, nullptr, windowClass.hInstance, nullptr);
        IPlugView* view = instance.controller->createView(ViewType::kEditor);
        if (!view || view->attached(host, kPlatformTypeHWND) != kResultOk) {
            std::fprintf(stderr, "editor_idle_bench: the editor could not be opened\n");
            status = 1;
        } else {
            const HWND editor = GetWindow(host, GW_CHILD);
            pump(editor, 1.0, nullptr); // first paints
            announce("at rest", duration);
            report("at rest", pump(editor, duration, nullptr));

            std::atomic<bool> running{true};
            std::atomic<HANDLE> audioHandle{nullptr};
            std::thread audio([&] {
                audioHandle = OpenThread(THREAD_QUERY_INFORMATION, FALSE, GetCurrentThreadId());
                norvel::host::Block<double> block(2, kBlock);
                const double start = nowSeconds();
                for (long frame = 0; running; frame += kBlock) {
                    fill(block, frame);
                    instance.processor->process(block.data);
                    const double due = start + (frame + kBlock) / kSampleRate - nowSeconds();
                    if (due > 0)
                        Sleep(static_cast<DWORD>(1000 * due));
                }
            });
            pump(editor, 1.0, nullptr); // the meter picks the audio up
            announce("audio", duration);
            report("audio", pump(editor, duration, audioHandle));
            running = false;
            audio.join();
            CloseHandle(audioHandle);
            view->removed();
        }
        if (view)
            view->release();
        DestroyWindow(host);
    }
    factory->release();
    module.exit();
    return status;
}
