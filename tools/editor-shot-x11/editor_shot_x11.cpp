// Hosts the Linux plug-in the way a host does (module, factory, component, "editor" view attached to
// a top-level X11 window that embeds it with XEmbed as strictly as the SDK's reference host, run loop,
// content scale), feeds it audio on a second thread so the meter moves, and saves what the X server
// shows of the editor window as PNG pictures at scale 1 and 2.
//
//   editor-shot-x11 [--plugin MODULE] [--measure] [--no-audio] OUT_SCALE1.png [OUT_SCALE2.png]
// --measure prints the median time the view takes for one repaint tick of the host's run loop, with
// the meter moving and with a knob moving, and the share of a core the run loop's thread takes
// while the editor rests.
// --no-audio plays nothing, so the meter rests and the pictures show only the defaults.
// The tool needs an X server: tests/support/with-xvfb editor-shot-x11 ... starts a private one.

#include "host/audio_block.h"
#include "host/module.h"
#include "host/plugin_instance.h"
#include "host/run_loop.h"
#include "host/x11_embedder.h"
#include "host/x11_window.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace norvel::host;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kBlock = 480;
constexpr double kRate = 48000;

int fail(const char* what) {
    std::fprintf(stderr, "editor-shot-x11: %s\n", what);
    return 1;
}

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Median time of the view's repaint tick in milliseconds, a tick every 40 ms as the run loop calls
// it, so that the meter has moved in between; with a controller, each tick follows a change of the
// Gain value, as during a drag or automation.
double medianTickMs(RunLoop& loop, X11Window& window, int ticks, IEditController* changing = nullptr) {
    std::vector<double> times;
    for (int i = 0; i < ticks; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        if (changing)
            changing->setParamNormalized(0, (i % 10) / 10.0);
        Linux::ITimerHandler* handler = loop.timers().front().handler;
        const auto start = std::chrono::steady_clock::now();
        handler->onTimer();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        window.sync(); // the server has caught up before the next tick
        loop.runEvents(std::chrono::milliseconds(0));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool savePicture(const X11Window& window, xcb_window_t child, const std::string& path) {
    X11Window::Picture picture = window.capture(child);
    if (picture.pixels.empty())
        return false;
    for (std::uint32_t& p : picture.pixels)
        p |= 0xFF000000u; // opaque
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(picture.pixels.data()),
                                            CAIRO_FORMAT_ARGB32, picture.width, picture.height, picture.width * 4);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

} // namespace

int main(int argc, char** argv) {
    std::string modulePath = VARNTESK_MODULE_PATH;
    std::vector<std::string> outputs;
    bool measure = false, withAudio = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--measure") == 0)
            measure = true;
        else if (std::strcmp(argv[i], "--no-audio") == 0)
            withAudio = false;
        else if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc)
            modulePath = argv[++i];
        else
            outputs.push_back(argv[i]);
    }
    if (outputs.empty() || outputs.size() > 2) {
        std::fprintf(stderr, "usage: editor-shot-x11 [--plugin MODULE] [--measure] [--no-audio] OUT_SCALE1.png "
                             "[OUT_SCALE2.png]\n");
        return 2;
    }

    X11Window window(0, 0, 1040, 1528);
    if (!window.valid())
        return fail("no X server (set DISPLAY, or run under tests/support/with-xvfb)");
    Module module(modulePath);
    if (!module.loaded() || !module.enter())
        return fail("cannot load the plug-in module");
    IPluginFactory* factory = module.factory();
    if (!factory)
        return fail("the module made no factory");

    int status = 0;
    {
        PluginInstance instance(*factory);
        if (!instance.prepare(kRate, kSample64, 2, kBlock) || !instance.controller)
            return fail("the component refused its set-up");

        // A drum-like burst every half second over a quiet tone, in real time; with --no-audio the
        // thread ends at once.
        std::atomic<bool> running{withAudio};
        std::thread audio([&] {
            Block<double> block(2, kBlock);
            for (long frame = 0; running; frame += kBlock) {
                for (int i = 0; i < kBlock; ++i) {
                    const double t = (frame + i) / kRate, beat = std::fmod(t, 0.5);
                    block.in[0][i] = block.in[1][i] =
                        0.05 * std::sin(kTwoPi * 220 * t) + 0.9 * std::exp(-beat * 18) * std::sin(kTwoPi * 70 * beat);
                }
                instance.processor->process(block.data);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });

        RunLoop loop;
        X11Embedder embedder(window, loop, Embedding::StrictXEmbed);
        X11Frame frame(window, loop);
        Owned<IPlugView> view(instance.controller->createView(ViewType::kEditor));
        Owned<IPlugViewContentScaleSupport> scaling(view ? query<IPlugViewContentScaleSupport>(view.get()) : nullptr);
        void* parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.window()));
        if (!scaling || view->setFrame(&frame) != kResultTrue ||
            view->attached(parent, kPlatformTypeX11EmbedWindowID) != kResultOk) {
            status = fail("the editor view could not be opened");
        } else {
            const xcb_window_t child = window.children().front();
            const float scales[] = {1.0f, 2.0f};
            for (size_t i = 0; i < outputs.size() && status == 0; ++i) {
                scaling->setContentScaleFactor(scales[i]);
                loop.runFor(std::chrono::milliseconds(1200)); // the meter settles on the audio
                window.sync();
                if (!embedder.refusal().empty()) {
                    status = fail(("the host refused the editor's window: " + embedder.refusal()).c_str());
                    break;
                }
                if (measure) {
                    const double gain = instance.controller->getParamNormalized(0);
                    const double meterOnly = medianTickMs(loop, window, 50);
                    std::printf("repaint at scale %g: median %.3f ms with the meter moving, %.3f ms with a knob "
                                "moving\n",
                                scales[i], meterOnly, medianTickMs(loop, window, 50, instance.controller.get()));
                    instance.controller->setParamNormalized(0, gain);
                    loop.runFor(std::chrono::milliseconds(200));
                    window.sync();
                }
                if (!savePicture(window, child, outputs[i]))
                    status = fail("cannot write the picture");
            }
            running = false;
            if (measure) {
                // The last reading goes stale after half a second; then nothing changes.
                loop.runFor(std::chrono::milliseconds(700));
                const auto span = std::chrono::seconds(5);
                const double before = threadSeconds();
                loop.runFor(span);
                const double share = (threadSeconds() - before) / std::chrono::duration<double>(span).count();
                std::printf("at rest: median %.4f ms a tick; the run loop's thread takes %.3f %% of a core\n",
                            medianTickMs(loop, window, 20), 100.0 * share);
            }
            view->removed();
        }
        running = false;
        audio.join();
    }
    factory->release();
    module.exit();
    return status;
}
